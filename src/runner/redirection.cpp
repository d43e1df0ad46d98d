// Redirection of standard input, output and error, taken out of a command tail.
#include "runner/redirection.h"

#include "runner/runner.h"

const char* const TailDelimiters = ";,=+/\"[]|<> \t";

namespace {

size_t SkipBlanks(const std::string& text, size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i;
}

}  // namespace

size_t RedirectionStart(const std::string& arguments) {
  // With both present the earlier one starts the part, so that "<in >out" honours
  // both.
  return arguments.find_first_of("<>");
}

bool ParseRedirection(std::string& arguments, size_t start) {
  const std::string& a = arguments;
  size_t i = start;
  for (;;) {
    std::string* target = &Runner.Redirection.Input;
    bool append = false;
    if (a[i++] == '>') {
      target = &Runner.Redirection.Output;
      if (i < a.size() && a[i] == '&') {
        target = &Runner.Redirection.Error;
        ++i;
      }
      if (i < a.size() && a[i] == '>') {
        append = true;
        ++i;
      }
    }
    i = SkipBlanks(a, i);
    size_t end = a.find_first_of(TailDelimiters, i);
    if (end == std::string::npos) end = a.size();
    if (end == i || !target->empty()) return false;
    *target = (append ? ">" : "") + a.substr(i, end - i);
    i = SkipBlanks(a, end);
    if (i < a.size() && (a[i] == '<' || a[i] == '>')) continue;
    arguments.erase(start);
    return true;
  }
}

// list: the entries in use, as a table for the sysop or as JSON or CSV for a script. A
// password is a secret: only whether an entry has one is shown.
#include <nlohmann/json.hpp>

#include <iomanip>
#include <sstream>

#include "catalogue/catalogue_files.h"
#include "catalogue/records.h"
#include "files_tool/commands.h"
#include "files_tool/tool_support.h"

namespace {

// The size is looked up once, in Rows; the writers take "offline" from its sign and do not look at
// the disk again.
struct Row {
  FileEntry Entry;
  int64_t Size;  // -1: offline
};

// Keeps the order of the slots and drops the free ones, which CatalogueSlots returns too. A size
// of 0 is an empty file that is there, so offlineOnly leaves it out and keeps only negative sizes.
std::vector<Row> Rows(bool offlineOnly) {
  std::vector<Row> rows;
  EntryFileLookup files = BeginEntryFileLookup();
  for (const FileEntry& entry : CatalogueSlots()) {
    if (entry.Deleted) continue;
    int64_t size = OnlineSize(files, entry);
    if (offlineOnly && size >= 0) continue;
    rows.push_back({entry, size});
  }
  return rows;
}

// Empty lines between others stay; an entry without a description gives an empty vector, which
// WriteTable has to test before taking the first line.
std::vector<std::string> HostLines(const FileEntry& entry) {
  std::vector<std::string> lines;
  for (const std::string& line : DescriptionLines(entry)) lines.push_back(HostText(line));
  return lines;
}

void WriteJson(const std::vector<Row>& rows, std::ostream& out) {
  // The ordered type writes the keys in the order given below; the library's plain json would sort
  // them by name.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Row& row : rows) {
    // An offline entry gets null, so that a script adding up sizes never meets the -1.
    nlohmann::ordered_json size = row.Size < 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(row.Size);
    list.push_back({{"name", HostText(row.Entry.FileName)},
                    {"level", row.Entry.SecLevel},
                    {"password", !row.Entry.Password.empty()},
                    {"offline", row.Size < 0},
                    {"size", size},
                    {"description", HostLines(row.Entry)}});
  }
  // dump throws on strings that are not UTF-8, so catalogue text has to go through HostText before
  // it gets here.
  out << list.dump(2) << '\n';
}

// Quotes only a field that holds a comma, a quote or a line break, and doubles the quotes inside:
// A "B" becomes "A ""B""", while plain text passes unchanged.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void WriteCsv(const std::vector<Row>& rows, std::ostream& out) {
  out << "name,level,password,offline,size,description\n";
  for (const Row& row : rows) {
    std::string description;
    for (const std::string& line : HostLines(row.Entry))
      description += (description.empty() ? "" : "\n") + line;
    // A description of several lines stays one field of one record, because CsvField quotes text
    // with line breaks. The size of an offline entry is left empty.
    out << CsvField(HostText(row.Entry.FileName)) << ',' << row.Entry.SecLevel << ','
        << (row.Entry.Password.empty() ? "no" : "yes") << ',' << (row.Size < 0 ? "yes" : "no")
        << ',' << (row.Size < 0 ? "" : std::to_string(row.Size)) << ','
        << CsvField(description) << '\n';
  }
}

// Without the blanks that pad an empty last column.
void WriteLine(std::ostream& out, std::string text) {
  // For text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text goes.
  text.erase(text.find_last_not_of(' ') + 1);
  out << text << '\n';
}

// Name, level, password and size in columns; each description line below the first in
// the description's column, as the door's list shows them.
void WriteTable(const std::vector<Row>& rows, std::ostream& out) {
  // The column widths with their gaps of two: 43 blanks, which is where DESCRIPTION starts in the
  // heading. The sum, the heading and the setw calls below must change together.
  const std::string indent(12 + 2 + 5 + 2 + 8 + 2 + 10 + 2, ' ');
  out << "NAME          LEVEL  PASSWORD        SIZE  DESCRIPTION\n";
  for (const Row& row : rows) {
    std::vector<std::string> lines = HostLines(row.Entry);
    std::ostringstream first;
    // setw holds for the next item only and is given anew for each column; left and right stay in
    // force until switched.
    first << std::left << std::setw(12) << HostText(row.Entry.FileName) << "  " << std::right
          << std::setw(5) << row.Entry.SecLevel << "  " << std::left << std::setw(8)
          << (row.Entry.Password.empty() ? "no" : "yes") << "  " << std::right << std::setw(10)
          << (row.Size < 0 ? std::string("offline") : std::to_string(row.Size)) << "  "
          << (lines.empty() ? std::string() : lines[0]);
    WriteLine(out, first.str());
    for (size_t k = 1; k < lines.size(); ++k) WriteLine(out, indent + lines[k]);
  }
}

}  // namespace

// An empty catalogue is no error: JSON gives an empty array, CSV and the table their heading
// alone.
int ListCommand(const ListOptions& options, std::ostream& out) {
  std::vector<Row> rows = Rows(options.OfflineOnly);
  if (options.Json)
    WriteJson(rows, out);
  else if (options.Csv)
    WriteCsv(rows, out);
  else
    WriteTable(rows, out);
  return ExitDone;
}

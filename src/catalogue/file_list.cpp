// The catalogue listing: one numbered entry per visible file, a page prompt whenever the
// local cursor passes row 14.
#include "catalogue/file_list.h"

#include "catalogue/caller_marks.h"
#include "catalogue/catalogue_files.h"
#include "door/caller_info.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "term/door_output.h"
#include "term/prompts.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

int32_t PageStart = 1;
int32_t PageEnd = 0;
uint8_t PageCounter = 0;
std::vector<FileEntry> PageEntries;

namespace {

const std::string Rule = "\xC4";
const std::string DescriptionIndent(33, ' ');

void DarkGrayRule(int n) {
  ColorDarkGray();
  DoorWrite(std::string(n, '\xC4'));
}

void GreenText(const std::string& text) {
  ColorGreen();
  DoorWrite(text);
}

// "[K]" in the prompt's colours, followed by the rest of the word.
void KeyWord(char key, const std::string& rest) {
  ColorBlue();
  DoorWrite("[");
  ColorWhite();
  DoorWrite(std::string(1, key));
  ColorBlue();
  DoorWrite("]");
  ColorLightBlue();
  DoorWrite(rest);
}

char PagePrompt(bool allowMark) {
  GreenText("More ");
  ColorWhite();
  DoorWrite(": ");
  KeyWord('Y', "es ");
  KeyWord('N', "o ");
  if (allowMark) KeyWord('M', "ark");
  ColorWhite();
  DoorWrite(" : ");
  char key = HotKeyPrompt(allowMark ? "YNM" : "YN");
  ColorLightCyan();
  return key;
}

// Asks at the end of a page until the caller goes on or stops; true to go on. After
// "Y" the next page starts on a cleared screen, with its header unless it is the end.
bool AnswerPagePrompt(MarkStep markFromList, bool lastPage) {
  for (;;) {
    switch (PagePrompt(markFromList != nullptr)) {
      case 'Y':
        DoorWrite("Yes");
        Delay(250);
        DoorClearScreenWhite();
        if (!lastPage) ListHeader();
        return true;
      case 'N':
        DoorWrite("No");
        Delay(250);
        return false;
      default:
        DoorWriteLn("Mark");
        Delay(250);
        markFromList(PageCounter);
        break;
    }
  }
}

void StartPage() {
  PageCounter = 0;
  PageEntries.clear();
}

void NumberEntry() {
  ++PageCounter;
  PageEntries.push_back(CurrentEntry);
  WriteEntryLines(PageCounter);
}

std::string LabelText(int number) {
  std::string digits = NumberToText(number);
  return (number < 10 ? "[ " : "[") + digits + "] ";
}

std::string SizeText(const FileEntry& entry, bool offline) {
  if (offline) return "[OFFLINE]";
  return "[" + FileSizeText("files\\" + entry.FileName) + "]";
}

bool IsGif(const FileEntry& entry) {
  return UpperText(entry.FileName).find(".GIF") != std::string::npos;
}

}  // namespace

bool VisibleEntry(const FileEntry& entry) {
  return !entry.Deleted && entry.SecLevel <= CallerInfo.SecurityLevel;
}

void ListHeader() {
  DarkGrayRule(2);
  GreenText("Num");
  DarkGrayRule(1);
  GreenText("Name");
  DarkGrayRule(16);
  GreenText("Size");
  DarkGrayRule(3);
  GreenText("Description");
  ColorDarkGray();
  DoorWriteLnRepeat(Rule, 35);
}

void WriteEntryLines(int number) {
  const FileEntry& entry = CurrentEntry;
  bool offline = EntryOffline(entry);
  if (MarkedByCaller(entry)) {
    DoorSetColor(PcColor::Red, BlinkOnBlack);
    DoorWrite("\xFE");
  } else {
    DoorWrite(" ");
  }
  ColorWhite();
  DoorWrite(LabelText(number));
  ColorCyan();
  DoorWrite(AlignLeft(entry.FileName, 12));
  ColorLightCyan();
  DoorWrite(AlignRight(SizeText(entry, offline), 11) + " ");
  ColorRed();
  DoorWrite(entry.Password.empty() ? "  " : "P ");
  ColorLightBlue();
  DoorWriteLn(entry.Desc[0].empty() ? "No Description" : entry.Desc[0]);
  for (int line = 1; line < 10; ++line)
    if (!entry.Desc[line].empty()) DoorWriteLn(DescriptionIndent + entry.Desc[line]);
  if (offline || !IsGif(entry)) return;
  if (std::string info = GifInfo(".\\files\\" + entry.FileName); !info.empty())
    DoorWriteLn(DescriptionIndent + info);
}

void ShowPage(int32_t first, int32_t last) {
  DoorClearScreenWhite();
  ListHeader();
  StartPage();
  for (int32_t r = first; r <= last; ++r) {
    ReadFileEntry(r, CurrentEntry);
    if (VisibleEntry(CurrentEntry)) NumberEntry();
  }
  ColorDarkGray();
  DoorWriteLnRepeat(Rule, 79);
}

void ShowFileList(MarkStep markFromList) {
  CountFileEntries();
  DoorClearScreenWhite();
  ListHeader();
  StartPage();
  // A page that is still empty starts behind the last one, so that a redraw after a
  // marking attempt never shows the previous page, nor reads before record 1.
  PageStart = 1;
  const int32_t count = FileCount;
  for (int32_t r = 1; r <= count; ++r) {
    ReadFileEntry(r, CurrentEntry);
    if (VisibleEntry(CurrentEntry)) {
      if (PageCounter == 0) PageStart = r;
      NumberEntry();
    }
    if (WhereY() <= 14) continue;
    PageEnd = r;
    ColorDarkGray();
    DoorWriteLnRepeat(Rule, 79);
    if (!AnswerPagePrompt(markFromList, false)) return;
    StartPage();
    PageStart = r + 1;
  }
  PageEnd = FileCount;
  AnswerPagePrompt(markFromList, true);
}

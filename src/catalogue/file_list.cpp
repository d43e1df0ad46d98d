// The catalogue listing: one numbered entry per visible file, a page prompt whenever the
// local cursor passes row 14.
#include "catalogue/file_list.h"

#include "catalogue/caller_marks.h"
#include "catalogue/catalogue_files.h"
#include "door/caller_info.h"
#include "platform/clock.h"
#include "platform/console/console.h"
#include "term/door_output.h"
#include "term/pieces.h"
#include "term/prompts.h"
#include "util/file_helpers.h"
#include "util/text_helpers.h"

ListPageState ListPage;

namespace {

const std::string DescriptionIndent(33, ' ');

std::string Rules(int n) { return std::string(n, '\xC4'); }

char PagePrompt(bool allowMark) {
  static constexpr KeyColors PageKeys{PcColor::Blue, PcColor::White, PcColor::LightBlue};
  WritePieces({{PcColor::Green, "More "}, {PcColor::White, ": "}});
  WriteKeyWords(PageKeys, {{"[", "Y", "]", "es "}, {"[", "N", "]", "o "}});
  if (allowMark) WriteKeyWords(PageKeys, {{"[", "M", "]", "ark"}});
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
        markFromList(ListPage.PageCounter);
        break;
    }
  }
}

// A page looks its few entries up one by one: one listing of "files" would read all of
// it again after every change there, for a dozen names.
EntryFileLookup StartPage() {
  ListPage.PageCounter = 0;
  ListPage.PageEntries.clear();
  return BeginPageFileLookup();
}

void NumberEntry(const EntryFileLookup& files, const FileEntry& entry) {
  ++ListPage.PageCounter;
  ListPage.PageEntries.push_back(entry);
  WriteEntryLines(entry, ListPage.PageCounter, OnlineSize(files, entry));
}

std::string LabelText(int number) {
  std::string digits = NumberToText(number);
  return (number < 10 ? "[ " : "[") + digits + "] ";
}

bool IsGif(const FileEntry& entry) {
  return UpperText(entry.FileName).find(".GIF") != std::string::npos;
}

}  // namespace

void ResetListPage() { ListPage = ListPageState{}; }

bool VisibleEntry(const FileEntry& entry) {
  return !entry.Deleted && entry.SecLevel <= CallerInfo.SecurityLevel;
}

void ListHeader() {
  using enum PcColor;
  WritePieces({{DarkGray, Rules(2)}, {Green, "Num"}, {DarkGray, Rules(1)}, {Green, "Name"},
               {DarkGray, Rules(16)}, {Green, "Size"}, {DarkGray, Rules(3)},
               {Green, "Description"}, {DarkGray, Rules(35)}});
  DoorNewLine();
}

void WriteEntryLines(const FileEntry& entry, int number, int32_t size) {
  using enum PcColor;
  bool offline = size < 0;
  if (MarkedByCaller(entry)) {
    DoorSetColor(Red, BlinkOnBlack);
    DoorWrite("\xFE");
  } else {
    DoorWrite(" ");
  }
  WritePieces({{White, LabelText(number)},
               {Cyan, AlignLeft(entry.FileName, 12)},
               {LightCyan, AlignRight(SizeLabel(size), 11) + " "},
               {Red, entry.Password.empty() ? "  " : "P "},
               {LightBlue, entry.Desc[0].empty() ? "No Description" : entry.Desc[0]}});
  DoorNewLine();
  for (int line = 1; line < 10; ++line)
    if (!entry.Desc[line].empty()) DoorWriteLn(DescriptionIndent + entry.Desc[line]);
  if (offline || !IsGif(entry)) return;
  if (std::string info = GifInfo(".\\files\\" + entry.FileName); !info.empty())
    DoorWriteLn(DescriptionIndent + info);
}

void ShowPage(int32_t first, int32_t last) {
  DoorClearScreenWhite();
  ListHeader();
  EntryFileLookup files = StartPage();
  FileEntryBlock block;
  for (int32_t r = first; r <= last; ++r) {
    const FileEntry& entry = BlockFileEntry(block, r);
    if (VisibleEntry(entry)) NumberEntry(files, entry);
  }
  ColorDarkGray();
  DoorWriteLn(Rules(79));
}

void ShowFileList(MarkStep markFromList) {
  CountFileEntries();
  DoorClearScreenWhite();
  ListHeader();
  EntryFileLookup files = StartPage();
  // A page that is still empty starts behind the last one, so that a redraw after a
  // marking attempt never shows the previous page, nor reads before record 1.
  ListPage.PageStart = 1;
  const int32_t count = Records.FileCount;
  FileEntryBlock block;
  for (int32_t r = 1; r <= count; ++r) {
    const FileEntry& entry = BlockFileEntry(block, r);
    if (VisibleEntry(entry)) {
      if (ListPage.PageCounter == 0) ListPage.PageStart = r;
      NumberEntry(files, entry);
    }
    if (WhereY() <= 14) continue;
    ListPage.PageEnd = r;
    ColorDarkGray();
    DoorWriteLn(Rules(79));
    if (!AnswerPagePrompt(markFromList, false)) return;
    block = FileEntryBlock{};  // the caller may have waited long at the prompt
    files = StartPage();
    ListPage.PageStart = r + 1;
  }
  ListPage.PageEnd = Records.FileCount;
  AnswerPagePrompt(markFromList, true);
}

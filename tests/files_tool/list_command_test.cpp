// list over a fixture catalogue: entries in use only, the three forms, offline entries,
// texts from code page 437, and never a password.
#include <nlohmann/json.hpp>

#include "files_tool/tool_fixture.h"

namespace {

// Lists one fixture catalogue as a table, JSON and CSV and compares the text produced. The
// catalogue has an entry with a file and a password, a freed slot, and an entry without a file, so
// in-use, freed and offline handling show up together. List clears the output, expects success and
// returns what the command wrote, which lets a test call it repeatedly.
class ListTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    Catalogue({{"GAMES.ZIP", {"Caf\x82 games, \"best\"", "", "third line"}, 10, "SWORDFISH"},
               {"OLD.ZIP", {"freed"}, 0, "", true},
               {"GONE.ARJ", {}, 20, ""}});
    // Stored in lower case with 5 bytes: the entry GAMES.ZIP must still find it, and 5 is the size
    // the listings show.
    File("games.zip", "12345");
  }

  std::string List(ListOptions options) {
    ClearOutput();
    EXPECT_EQ(ListCommand(options, Out), ExitDone);
    return Out.str();
  }
};

TEST_F(ListTest, TableShowsEntriesInUseWithSizeOfflineAndDescriptionLines) {
  EXPECT_EQ(List({}),
            "NAME          LEVEL  PASSWORD        SIZE  DESCRIPTION\n"
            "GAMES.ZIP        10  yes                5  Café games, \"best\"\n"
            "\n"
            "                                           third line\n"
            "GONE.ARJ         20  no           offline\n");
}

TEST_F(ListTest, JsonGivesEachFieldAndNoPassword) {
  nlohmann::json list = nlohmann::json::parse(List({.Json = true}));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["name"], "GAMES.ZIP");
  EXPECT_EQ(list[0]["level"], 10);
  EXPECT_EQ(list[0]["password"], true);
  EXPECT_EQ(list[0]["offline"], false);
  EXPECT_EQ(list[0]["size"], 5);
  EXPECT_EQ(list[0]["description"],
            nlohmann::json::array({"Café games, \"best\"", "", "third line"}));
  EXPECT_EQ(list[1]["password"], false);
  EXPECT_EQ(list[1]["offline"], true);
  // Null keeps a missing file apart from one of 0 bytes; CSV leaves the same field empty.
  EXPECT_TRUE(list[1]["size"].is_null());
  EXPECT_EQ(list[1]["description"], nlohmann::json::array());
}

TEST_F(ListTest, CsvQuotesWhatNeedsIt) {
  // The description holds a comma, quotes and line breaks, so it is quoted as one field, with each
  // inner quote doubled.
  EXPECT_EQ(List({.Csv = true}),
            "name,level,password,offline,size,description\n"
            "GAMES.ZIP,10,yes,no,5,\"Café games, \"\"best\"\"\n\nthird line\"\n"
            "GONE.ARJ,20,no,yes,,\n");
}

TEST_F(ListTest, OfflineListsOnlyEntriesWhoseFileIsMissing) {
  for (ListOptions options : {ListOptions{.OfflineOnly = true},
                              ListOptions{.Json = true, .OfflineOnly = true},
                              ListOptions{.Csv = true, .OfflineOnly = true}}) {
    std::string listed = List(options);
    EXPECT_NE(listed.find("GONE.ARJ"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("GAMES.ZIP"), std::string::npos) << listed;
  }
}

TEST_F(ListTest, NeverShowsAPassword) {
  for (ListOptions options : {ListOptions{}, ListOptions{.Json = true}, ListOptions{.Csv = true}})
    EXPECT_EQ(List(options).find("SWORDFISH"), std::string::npos);
}

TEST_F(ListTest, NoCatalogueIsAnEmptyListAndCreatesNothing) {
  // SetUp has laid a catalogue, so it has to go first.
  std::remove("data/Stats.Dat");
  EXPECT_EQ(List({.Json = true}), "[]\n");
  struct stat st;
  // A nonzero result means that listing did not bring the file back.
  EXPECT_NE(stat("data/Stats.Dat", &st), 0);
}

}  // namespace

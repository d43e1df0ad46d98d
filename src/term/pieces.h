#pragma once
#include <initializer_list>
#include <string_view>

#include "term/pc_color.h"

// A line of several colours as a run of pieces, each written in its own colour on black.
// Every piece sets its colour, whether or not it is the colour in force: the caller
// gets a colour code per piece.
struct Piece {
  PcColor Color;
  std::string_view Text;
};

void WritePieces(std::initializer_list<Piece> pieces);

// A label in green and the white ": " after it, where its value or answer follows.
void WriteFieldLabel(std::string_view label);

// A command key in its brackets and the rest of its word, "[C]ontinue ": the opening,
// the key, the closing and the rest each in the colour the prompt gives them. A part
// left empty sets no colour.
struct KeyWord {
  std::string_view Open = {};
  std::string_view Key = {};
  std::string_view Close = {};
  std::string_view Rest = {};
};

struct KeyColors {
  PcColor Bracket;
  PcColor Key;
  PcColor Rest;
};

// White brackets, the key in light blue, the rest of the word in green.
constexpr KeyColors PromptKeys{PcColor::White, PcColor::LightBlue, PcColor::Green};

void WriteKeyWords(const KeyColors& colors, std::initializer_list<KeyWord> words);

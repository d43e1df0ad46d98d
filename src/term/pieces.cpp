/*
 * Writes coloured text through the door's output, each piece as a colour change on black and then
 * its characters, in list order.
 */
#include "term/pieces.h"

#include <string>

#include "term/door_output.h"

namespace {

void WritePiece(PcColor color, std::string_view text) {
  DoorSetColor(color, PcColor::Black);
  DoorWrite(std::string(text));
}

// An empty part must not reach WritePiece, which changes the colour even with nothing to write:
// {.Open = ": "} makes one colour change, not four.
void WritePart(PcColor color, std::string_view text) {
  if (!text.empty()) WritePiece(color, text);
}

}  // namespace

void WritePieces(std::initializer_list<Piece> pieces) {
  for (const Piece& piece : pieces) WritePiece(piece.Color, piece.Text);
}

void WriteFieldLabel(std::string_view label) {
  WritePieces({{PcColor::Green, label}, {PcColor::White, ": "}});
}

void WriteKeyWords(const KeyColors& colors, std::initializer_list<KeyWord> words) {
  for (const KeyWord& word : words) {
    WritePart(colors.Bracket, word.Open);
    WritePart(colors.Key, word.Key);
    WritePart(colors.Bracket, word.Close);
    WritePart(colors.Rest, word.Rest);
  }
}

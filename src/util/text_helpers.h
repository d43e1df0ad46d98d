#pragma once
#include <cstdint>
#include <string>

// Texts are bounded at 255 characters; every builder cuts its result there.
constexpr size_t MaxText = 255;
std::string CutText(std::string text);

std::string NumberToText(int32_t n);
std::string RealToDigits(double value, int base);
int16_t TextToNumber(const std::string& text);
std::string AlignRight(const std::string& text, int width);
std::string AlignLeft(const std::string& text, int width);
std::string NameCase(const std::string& text);
std::string UpperText(const std::string& text);

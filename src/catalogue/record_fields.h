#pragma once
#include <cstdint>
#include <string>

// The field types of the record files, each read or written at its byte offset in a
// record buffer. Numbers are little-endian; a String[n] is a length byte and n bytes.

uint8_t GetByte(const uint8_t* record, int offset);
void PutByte(uint8_t* record, int offset, uint8_t value);

// Any non-zero byte reads as true; true is written as 1.
bool GetBoolean(const uint8_t* record, int offset);
void PutBoolean(uint8_t* record, int offset, bool value);

int16_t GetInteger(const uint8_t* record, int offset);
void PutInteger(uint8_t* record, int offset, int16_t value);

int32_t GetLongInt(const uint8_t* record, int offset);
void PutLongInt(uint8_t* record, int offset, int32_t value);

// A length byte above the capacity is read as the capacity; a longer text is written
// cut to it. The bytes behind the text are left as the buffer holds them.
std::string GetString(const uint8_t* record, int offset, int capacity);
void PutString(uint8_t* record, int offset, int capacity, const std::string& text);

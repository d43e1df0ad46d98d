/*
 * Converts between single values and their bytes in a record buffer, each Put laying a field out
 * as its Get reads it. Nothing here knows the buffer's length, so the caller's offset and capacity
 * must keep the whole field inside it.
 */
#include "catalogue/record_fields.h"

#include <algorithm>
#include <cstring>

uint8_t GetByte(const uint8_t* record, int offset) { return record[offset]; }

void PutByte(uint8_t* record, int offset, uint8_t value) { record[offset] = value; }

bool GetBoolean(const uint8_t* record, int offset) { return record[offset] != 0; }

void PutBoolean(uint8_t* record, int offset, bool value) { record[offset] = value ? 1 : 0; }

int16_t GetInteger(const uint8_t* record, int offset) {
  // The cast brings the sign back: bytes FE FF make 65534, which becomes -2.
  return static_cast<int16_t>(record[offset] | record[offset + 1] << 8);
}

void PutInteger(uint8_t* record, int offset, int16_t value) {
  auto bits = static_cast<uint16_t>(value);
  record[offset] = static_cast<uint8_t>(bits);
  record[offset + 1] = static_cast<uint8_t>(bits >> 8);
}

int32_t GetLongInt(const uint8_t* record, int offset) {
  uint32_t bits = 0;
  // From the top byte down, in unsigned, so that bit 31 can be shifted in.
  for (int i = 3; i >= 0; --i) bits = bits << 8 | record[offset + i];
  return static_cast<int32_t>(bits);
}

void PutLongInt(uint8_t* record, int offset, int32_t value) {
  auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

std::string GetString(const uint8_t* record, int offset, int capacity) {
  int length = std::min<int>(record[offset], capacity);
  return std::string(reinterpret_cast<const char*>(record + offset + 1), length);
}

void PutString(uint8_t* record, int offset, int capacity, const std::string& text) {
  // The capacity must not exceed 255, or the length byte would wrap.
  size_t length = std::min(text.size(), static_cast<size_t>(capacity));
  record[offset] = static_cast<uint8_t>(length);
  std::memcpy(record + offset + 1, text.data(), length);
}

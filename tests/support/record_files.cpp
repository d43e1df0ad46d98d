/*
 * Encodes a record and writes it over its place in the data file, leaving the other records as
 * they are. The size of the encoded bytes gives the position, so each file must hold records of
 * one size.
 */
#include "support/record_files.h"

#include <fstream>

#include "catalogue/record_layout.h"

namespace {

template <typename Bytes>
void PutRecord(const char* path, int64_t position, const Bytes& bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  // Opening for reading and writing does not create a file. Opening for writing alone does, but it
  // would also empty an existing one, so it comes second.
  if (!file) file.open(path, std::ios::binary | std::ios::out);
  file.seekp(position * static_cast<int64_t>(bytes.size()));
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void PutFileEntry(const FileEntry& entry) {
  PutRecord("data/Stats.Dat", entry.RecordNo, EncodeFileEntry(entry));
}

void PutSettings(const DoorSettings& settings) {
  PutRecord("data/Stats2.Dat", 0, EncodeSettings(settings));
}

#pragma once
#include <cstdint>
#include <string>

// A file of fixed-size records from byte 0, opened for read and write: for a write
// around the write, for reads once and held while its path names the same file. Each
// call returns the DOS error it met (0 on success) and leaves the decision of what is
// fatal to its caller.

// The number of whole records; a partial record at the end is not counted. opened is
// false (and count 0) when the file could not be opened at all.
int CountRecords(const std::string& path, int size, int32_t& count, bool& opened);

// Record n, counted from 1. present is false when the file ends before the record does:
// another node may have changed the file since it was counted.
int ReadRecord(const std::string& path, int size, int32_t n, uint8_t* bytes, bool& present);

// Up to count records from record first (from 1) in one read, into bytes (count * size
// long); got is the number of whole records the file held of them.
int ReadRecords(const std::string& path, int size, int32_t first, int32_t count, uint8_t* bytes,
                int32_t& got);

// At a 0-based position; the position just past the end appends. The file must exist.
int WriteRecord(const std::string& path, int size, int32_t position, const uint8_t* bytes);

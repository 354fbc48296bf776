#pragma once
// The byte-stream reader and writers of the game's data files (big-endian unless
// a name says little-endian).
//
// One process-wide cursor reads a buffer front to back. Give it the buffer's size:
// a read that would pass the end returns 0 (an empty string for string reads),
// leaves the cursor at the end and sets a sticky overrun flag. A reader checks
// RomReadOverrun() once after its last read and treats the file as corrupt when
// it is set. SetRomRead clears the flag; CloseRomRead keeps it.
//
// Strings are returned as new NUL-terminated copies made with operator new[];
// the caller releases them with delete[].

// Size passed to SetRomRead for a buffer the program built itself and whose
// extent is not known: no end is checked.
constexpr int kRomReadUnbounded = -1;

const unsigned char* SetRomRead(const void* buffer, int position, int size);
void CloseRomRead();
bool RomReadOverrun();

int RomReadPosition();
int GetRomPoint();
// Buffer + position, or null while no buffer is set.
const unsigned char* GetRomBuffer();
int RomReadSkip(int n);

char RomReadByte();
unsigned char RomReadUByte();
short RomReadShort();     // little-endian
short RomReadShortBig();  // big-endian
int RomReadInt();         // little-endian
int RomReadIntBig();      // big-endian
float RomReadFloat();     // little-endian
float RomReadFloatBig();  // big-endian
// 1-byte length, then the bytes (no terminator in the stream).
char* RomReadString();
char* RomReadStringUTF8();
void RomSkipString();
// 2-byte big-endian length, then the bytes.
char* RomReadString2();

// Reads at an explicit offset; the caller keeps pos within its buffer.
unsigned char GetBuffToUByte(const void* buf, int pos);
unsigned short GetBuffToWord(const void* buf, int pos);
int GetBuffToLong(const void* buf, int pos);
float GetBuffToFloat(const void* buf, int pos);
unsigned short GetLittleWord(const void* buf, int pos);
unsigned int GetLittleLong(const void* buf, int pos);
// Short string at pos. With a size, null when the string runs past it.
char* GetBuffToString(const void* buf, int pos, int size = kRomReadUnbounded);

// Big-endian writers into a caller buffer; the caller keeps pos within it.
void SetWordToBuff(int value, void* buf, int pos);
void SetInt3ToBuff(int value, void* buf, int pos);
void SetLongToBuff(int value, void* buf, int pos);
// 1 length byte then the bytes; texts longer than 255 bytes are cut to 255.
void SetStringToBuff(const char* text, void* buf, int pos);

// New copies of a NUL-terminated text; null for null.
char* STRDUP(const char* text);
char* ChangeFormatCStringToUTF8NS(const char* text);

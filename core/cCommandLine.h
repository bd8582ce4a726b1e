#pragma once
// Keys on the program's command line.
//
// A key is written as a slash followed by the key, alone or followed by a
// blank or an equals sign and the value; a value in double quotes may hold
// blanks. Keys match without regard to case and values come back in lower
// case. A key followed by a blank takes the next word as its value, whatever
// it is (even another slash and key).
class cStr;

// The whole command line as one text of blank-separated arguments, not
// copied; set by the file system's initialisation, null until then.
extern char const* s_sCommandLine;

// True when the key is on the command line. pValue, when given, receives its
// value (empty when it has none, or when the key is absent); without a
// command line nothing is found and pValue is left as it was. Only the first
// 255 characters of the line and of the key take part.
bool cGetCommandLineValue(char const* sKey, cStr* pValue);

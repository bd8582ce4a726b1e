#pragma once
// The stream form of a short name (players' names in messages and in the
// players' replication record): an unsigned 16-bit length with the
// shortcut, then that many 8-bit characters without it. The reader keeps
// at most 19 characters of its 20-character field, ends the text there and
// consumes every character the stream carries.
class cInStream;
class cOutStream;

// Up to 20 characters of the text: the 20-character fields it is used for
// hold at most 19 and a terminator.
void gcWriteNetText(cOutStream& stream, char const* pText);
void gcReadNetText(cInStream& stream, char (&text)[20]);

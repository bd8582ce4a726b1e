#pragma once
// The load of an object of an external class from its own file, shared by
// the factory's first load and the handle reader's later one.
//
// A file named from inside two files being read finds both file slots
// taken: its open fails although the file is there. Such an object is left
// FLAG_NOT_LOADED without FLAG_LOADED, and the next reference to it read
// from a file (cHandle::Read) loads it again, by then with a slot free.
class cObject;

// Loads the object from its own file and records the outcome
// (cObject::SetLoadResult), or leaves it waiting as above when its file is
// on the disc but did not open.
void cLoadOwnFile(cObject& object);
// Whether the object is waiting for a load as above.
bool cIsOwnFileLoadWaiting(cObject const& object);

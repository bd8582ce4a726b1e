#include "core/cOwnFileLoad.h"

#include "core/cFileSystem.h"
#include "core/cObject.h"
#include "core/cStr.h"
#include "sdk/dvd.h"

void cLoadOwnFile(cObject& object)
{
    bool const bRead = object.Load();
    cStr name;
    object.GetFilename(&name);
    // An opened file sets FLAG_LOADED; a missing one is a failed load, named
    // (a file not opened for want of a slot never reached the drive).
    bool const bOpened = bRead || (object.GetFlags() & cObject::FLAG_LOADED);
    if (!bOpened && cFileSystem::Exists(name.Get())) {
        object.SetFlags(static_cast<uint16_t>(object.GetFlags() | cObject::FLAG_NOT_LOADED));
        return;
    }
    if (!bOpened)
        DVDHostReportMissing(name.Get());
    object.SetLoadResult(bRead);
}

bool cIsOwnFileLoadWaiting(cObject const& object)
{
    return (object.GetFlags() & (cObject::FLAG_LOADED | cObject::FLAG_NOT_LOADED)) == cObject::FLAG_NOT_LOADED;
}

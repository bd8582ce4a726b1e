#pragma once
// The editor name of a typed handle: "<none>" for the null handle, "[???]"
// for one that names no object of its class (gone, or of another class),
// "( Unnamed )" for an object with an empty name, else the object's name.
#include "core/cHandle.h"

template <class T>
char const* gcHandleName(cHandleT<T> const& handle)
{
    if (handle.m_nHandle != 0 && !handle.Get())
        return "[???]";
    return handle.GetName();
}

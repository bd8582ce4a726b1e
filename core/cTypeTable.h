#pragma once
// Every class of the system as constant data: one row per class, from which
// the registry's records are built before any code runs.
//
// Each record is there from the start with its parent, data folder, file
// extension and flags, so that readers of files know the folder, extension
// and external flag of every type id, also of classes whose code is not part
// of this build. A class adds its creation function when it registers.
// Records keep no class names (only cBase's); the rows keep them, for checks
// and diagnostics.
#include <cstdint>
#include <span>

struct cTypeTableRow {
    uint16_t m_nTypeId;
    // The type id of the direct base class; 0 for cBase only.
    uint16_t m_nParentId;
    // The flags as the record holds them, inherited ones included.
    uint32_t m_nFlags;
    // Folder and extension of the class's object files as the record holds
    // them; null for none, which is not the same as an empty text.
    char const* m_pDataDir;
    char const* m_pFileExt;
    // True when the class passes its folder and extension itself; false when
    // it passes none and takes its parent's.
    bool m_bOwnFile;
    // True when the class passes a creation function when it registers.
    bool m_bNew;
    char const* m_pClassName;
};

// The rows of all classes, in type id order.
std::span<cTypeTableRow const> cGetTypeTableRows();

// CCompressOptionList: the entries of one of the compress dialog's value lists
// (level, dictionary size, word size) and the entry selected by default. The
// lists follow the method of the chosen type and the level chosen: the rules
// that fill them are here, apart from the dialog, so that they can be
// checked without a window.
#pragma once

#include "core/ObjectList.h"
#include "operations/CompressTypes.h"

struct CCompressOption {
    CWideString text;
    Int64 value; // the level, or the size in bytes, or the word size
};

class CCompressOptionList {
public:
    CObjectList<CCompressOption> const& Entries() const { return m_entries; }
    int Count() const { return m_entries.Count(); }
    // The entry selected by default, -1 for an empty list.
    int Selected() const { return m_selected; }

    // The levels of a format's level mask in ascending order, selecting the
    // largest level not above 5 (the first entry when there is none).
    static CCompressOptionList Levels(UInt32 levelMask);
    // The dictionary sizes (for PPMd: the model sizes) of `method` at
    // `level` (-1 when no level is chosen), with the level's default selected.
    static CCompressOptionList DictionarySizes(CompressMethod method, int level);
    // The word sizes (for PPMd: the model orders) of `method` at `level`.
    static CCompressOptionList WordSizes(CompressMethod method, int level);

    // Scans from the last entry to the first for one whose value is not above
    // `wanted`; the first entry when none is (-1 for an empty list).
    static int IndexByValue(CObjectList<CCompressOption> const& entries, Int64 wanted);

private:
    void Add(CWideString const& text, Int64 value);
    void SelectByValue(Int64 wanted) { m_selected = IndexByValue(m_entries, wanted); }

    CObjectList<CCompressOption> m_entries;
    int m_selected = -1;
};

// A size as a dictionary entry shows it: "64 KB", "1536 MB", or "100 B" for
// a size that is no whole number of kilobytes.
CWideString DictionarySizeText(Int64 size);

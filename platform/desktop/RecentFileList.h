// The recent-file list of the File menu: a fixed number of full path names,
// most recent first, kept in the settings under one group as "File1", "File2"...
#pragma once

#include <vector>

#include "platform/graphics/Types.h"

class ProfileStore;

class CRecentFileList {
public:
    // nStart: command identifier of the first entry (ID_FILE_MRU_FILE1);
    // entryFormat: value name pattern with one %d, numbered from 1.
    CRecentFileList(UINT nStart, CString section, CString entryFormat, int nSize, int nMaxDispLen = 30);

    int GetSize() const { return static_cast<int>(m_names.size()); }
    UINT GetStartID() const { return m_nStart; }
    // Entry i, or an empty name when i is out of range.
    const CString& operator[](int index) const;
    bool IsEmpty() const;

    // Puts the path at the top; an entry of exactly that path moves up, else
    // the last entry falls out.
    void Add(const CString& pathName);
    // Removes entry i; the ones below move up. Out of range changes nothing.
    void Remove(int index);

    void ReadList(const ProfileStore& store);
    // Deletes the group, then writes one value per non-empty entry, so an
    // empty list leaves no group behind. Names that cannot be stored are skipped.
    void WriteList(ProfileStore& store) const;

    // The name shown in the menu: the file name alone when the file lies in
    // currentDir, else the path shortened to nMaxDispLen characters. Empty for
    // an empty or out-of-range entry.
    CString GetDisplayName(int index, const CString& currentDir) const;
    // "&1 " + display name with every "&" doubled.
    CString GetMenuText(int index, const CString& currentDir) const;

    // Shortens a path to at most maxLength characters by putting "..." in
    // place of folders after the root, keeping the file name; when not even
    // root + ".../" + name fits, the file name alone, cut to maxLength.
    static CString AbbreviatePath(const CString& path, int maxLength);

private:
    UINT m_nStart;
    CString m_strSectionName;
    CString m_strEntryFormat;
    int m_nMaxDisplayLength;
    std::vector<CString> m_names;
};

// Structured storage: compound files read through their streams. Only
// reading is offered; the platform never writes a compound file.
#pragma once

#include "com/InterfaceMacros.h"
#include "com/stream.h"

// Storage modes of the calls below: read access, exclusive sharing and a
// transacted open. Write and read-write access are refused.
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD STGM_WRITE = 0x00000001;
inline constexpr DWORD STGM_READWRITE = 0x00000002;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD STGM_TRANSACTED = 0x00010000;

inline constexpr HRESULT STG_E_INVALIDFLAG = MakeHresult(0x800300FFu);
inline constexpr HRESULT STG_E_INVALIDNAME = MakeHresult(0x800300FCu);
// The file is no compound file.
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHresult(0x80030050u);
// A stream is larger than kMaxStorageStreamBytes.
inline constexpr HRESULT STG_E_DOCFILETOOLARGE = MakeHresult(0x80030111u);

// A stream of a storage is read whole into memory, at most this many bytes.
inline constexpr ULONG kMaxStorageStreamBytes = 256u << 20;

using SNB = OLECHAR**;

// A compound file's root storage. Slots stand in their published order;
// only OpenStream does work here.
struct IStorage : IUnknown {
    static constexpr IID iid = MakeGuid("{0000000B-0000-0000-C000-000000000046}");
    VELTRAXIS_RESERVED_SLOT(CreateStream)
    // The stream of that name directly below this storage, as a read-only
    // memory stream positioned at its start. STG_E_FILENOTFOUND when there
    // is none (or the name names a storage), STG_E_ACCESSDENIED for a mode
    // with write access, STG_E_INVALIDFLAG for a mode without exclusive
    // sharing, STG_E_DOCFILETOOLARGE past the size cap.
    virtual HRESULT OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                               IStream** stream) = 0;

protected:
    ~IStorage() = default;
};

extern "C" {

// Opens the compound file at a local path for reading (libgsf behind it):
// STG_E_FILENOTFOUND when nothing is there, STG_E_ACCESSDENIED for a
// mode with write access or a file that cannot be read (a folder, pipe or
// device too), STG_E_FILEALREADYEXISTS for a file that is no compound
// file. The priority storage and the exclusions are not taken (E_INVALIDARG
// when given).
HRESULT StgOpenStorage(const OLECHAR* path, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                       IStorage** storage);

} // extern "C"

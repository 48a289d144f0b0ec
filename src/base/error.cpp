/*
 * Prints error values by name and maps errno numbers onto them; the name table and the enum both
 * expand base/error.def, so their orders match.
 */
#include "base/error.hpp"

#include <array>
#include <cerrno>

namespace zimbrel {

namespace {
// Index i holds the name of the value numbered i.
constexpr std::string_view names[] = {
#define X(name) #name,
#include "base/error.def"
#undef X
};
}  // namespace

std::string_view error_name(Error e) noexcept {
  auto i = static_cast<std::size_t>(e);
  // A number past the table, such as one cast from a stray integer, prints as Unexpected instead
  // of reading out of range.
  return i < std::size(names) ? names[i] : std::string_view{"Unexpected"};
}

Error error_from_errno(int err) noexcept {
  switch (err) {
    case ENOMEM: return Error::OutOfMemory;
    case EADDRINUSE: return Error::AddressInUse;
    case EEXIST: return Error::PathAlreadyExists;
    case ENOENT: return Error::FileNotFound;
    // Several numbers share a value (EACCES and EPERM here, ENOSPC and EDQUOT, EBUSY and ETXTBSY),
    // so the errno cannot be recovered from it.
    case EACCES:
    case EPERM: return Error::AccessDenied;
    case ENOTDIR: return Error::NotDir;
    case EISDIR: return Error::IsDir;
    case ENAMETOOLONG: return Error::NameTooLong;
    case ELOOP: return Error::SymLinkLoop;
    case ENOSPC:
    case EDQUOT: return Error::NoSpaceLeft;
    case EROFS: return Error::ReadOnlyFileSystem;
    case EIO: return Error::InputOutput;
    case ECONNREFUSED: return Error::ConnectionRefused;
    case ECONNRESET: return Error::ConnectionResetByPeer;
    case EPIPE: return Error::BrokenPipe;
    case EAGAIN: return Error::WouldBlock;
    case ETIMEDOUT: return Error::Timeout;
    case EMFILE: return Error::ProcessFdQuotaExceeded;
    case ENFILE: return Error::SystemResources;
    case EINVAL: return Error::InvalidArgument;
    case EBUSY:
    case ETXTBSY: return Error::FileBusy;
    case ENOTEMPTY: return Error::DirNotEmpty;
    case EFBIG: return Error::FileTooBig;
    case EOPNOTSUPP: return Error::Unsupported;
    default: return Error::Unexpected;
  }
}

}  // namespace zimbrel

#pragma once

namespace lix {

// The instance entry named in the ModuleDescriptor: a fresh 352-byte
// FunctionTable from the pool in HostVector word 10, or null.
void** BuildFunctionTable() noexcept;

}  // namespace lix

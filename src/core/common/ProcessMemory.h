#pragma once

namespace orvane::ProcessMemory {

// Keeps freed memory in the process for the next allocation instead of handing it back to the
// system. Opening a document allocates buffers the size of the file; by default they are mapped
// afresh and returned at every open, and on virtual machines faulting those pages in costs more
// than the work done on them. Call once at the start of the process, before other threads exist.
void keepFreedMemoryForReuse();

} // namespace orvane::ProcessMemory

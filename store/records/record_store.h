// Keyed record files. One file holds a 256-byte header, an index of 32-byte
// entries and variable-length records in allocation units of 128 bytes; a
// record is named by (type, key, subkey). Well files and cross-section files
// are record files, so every reader and writer of their records comes here.
//
// What must stay true of a file:
// - every entry that is not free (live or deleted), taken by data offset,
//   tiles the space after the index without gaps or overlaps; free entries
//   hold no space, a deleted record keeps its space until compaction;
// - an index entry is written only after the bytes it points at, so an
//   interrupted write never publishes a half-written record;
// - compaction writes a complete copy beside the file and renames it over the
//   original, so the path always holds a whole file.
//
// Open files live in a process-wide table of 32 slots named by r3_handle.
// The table and each slot are locked, so worker threads may open, use and
// close files while the dialog thread does the same with others.
//
// Faults go on the calling thread's error stack (store/base/errors.h) under the
// operation's name. Operations that do not return a count return 0 on
// success or the code they reported. A successful R3OPEN of an old well or
// cross-section file returns 0 and leaves R3_OLD_REVISION_0 or _1 on the
// stack for the caller's upgrade. Buffers and lists handed out are allocated
// with malloc; the caller frees them with free().
#pragma once
#include <cstdint>

namespace plat {
struct file_access;
}

// 1 to 32 for an open file (its slot's number), 0 when no file is open.
using r3_handle = int;

// The three integers that name a record; -1 stands for "any" in searches.
struct r3_key {
    int type;   // record kind (or curve type code); 0 free and 1 deleted in the index
    int key;    // instance
    int subkey; // data set or well slot
};

constexpr int r3_slot_count = 32;
constexpr int r3_header_bytes = 256;
constexpr int r3_entry_bytes = 32;
constexpr int r3_unit_bytes = 128;
constexpr int r3_type_name_bytes = 16;
constexpr int r3_description_bytes = 216;
constexpr int r3_path_bytes = 1024;
constexpr int r3_revision = 2;
constexpr int r3_type_free = 0;
constexpr int r3_type_deleted = 1;
constexpr int r3_any = -1;

// Magic words at offset 0: the one written, and the older one still read.
inline constexpr char r3_magic[8] = {' ', ' ', ' ', 'R', '3', '\r', '\n', '\0'};
inline constexpr char r3_magic_old[8] = {'K', 'V', 'O', 'R', '3', '\r', '\n', '\0'};

enum r3_codes : int {
    R3_ERR_NO_SLOT = 1000800,     // all 32 slots in use
    R3_ERR_COUNT = 1000801,       // entry count below 1 at creation or compaction
    R3_ERR_MAGIC = 1000802,       // not a record file
    R3_ERR_HEADER = 1000803,      // bad entry count, entry size or index offset
    R3_ERR_HANDLE = 1000804,      // handle is not an open slot
    R3_ERR_NO_RECORD = 1000805,   // no record matches the key
    R3_ERR_DAMAGED = 1000806,     // records do not tile the file, or a bad entry
    R3_OLD_REVISION_0 = 3005155,  // an old well or cross-section file was opened
    R3_OLD_REVISION_1 = 3005156,
};

// Open modes. A file has one writer at a time: an open for writing waits a
// few seconds for another one (in this process or another) to close, then
// fails with ERR_OPEN and a text naming the file that ends in r3_busy_text,
// or r3_held_here_text when the other is an open of this process. Opens for
// reading never keep a writer out.
enum r3_mode : int { R3_MODE_READ = 0, R3_MODE_WRITE = 1, R3_MODE_READWRITE = 2 };
inline constexpr const char* r3_busy_text = " is being written by another program";
inline constexpr const char* r3_held_here_text = " is already open for writing in this program";
// A writer looks at its path before each change it opens and as it closes:
// once the path names another file (another program saved or restored one
// over it by a rename, or removed it), its writes and its close fail with
// ERR_WRITE and ERR_CLOSE under a text that begins with r3_replaced_text
// and names what it wrote since it was opened.
inline constexpr const char* r3_replaced_text =
    "the file was replaced by another program; what was written since it was opened by this handle is not in it";
// A child of a fork may close the handles it inherited (which releases
// nothing its parent holds); any other call on one fails with R3_ERR_HANDLE
// under this text.
inline constexpr const char* r3_inherited_text = "opened by another process: open the file anew";

// 1 when this thread's last open for writing (or create) was refused
// because another open held the file, so that a caller can tell a refusal
// that passes from a fault; else 0.
int r3_refused_as_held();

// The system's reason (an errno value) for the store fault that heads the
// calling thread's error stack, where a file call met it, taken when the
// call failed: ENOSPC for a write the disk took only part of. 0 for a fault
// of any other kind (a damaged index, a bad argument) or none of the store's.
int r3_fault_errno();

// 1 when another open holds the file for writing now (an open for writing
// of it would wait), else 0.
int r3_writer_busy(const char* path);
// Marks the record file open under fh (an open for writing that holds the
// file's writer mark) as about to be replaced by a rename over its name, or
// takes the mark out again (replaced 0) where the rename failed, which
// leaves the bytes as they were before it. Readers
// kept open on it go on to the file the path then names at their next
// read. 0, or the fault under r3_mark_replaced with the system's reason.
int r3_mark_replaced(int fh, const char* path, int replaced);
// Says in the log as a notice, once in the life of the process, that a
// file system refused a lock (it keeps none), so that writers go on
// unguarded; the report on the stack stays as it was.
void r3_note_no_locks(const char* name, const char* path);

// One index entry as the file holds it, plus where it lies in the file.
struct r3_index_entry {
    int32_t type;       // 0 free, 1 deleted, else the record kind
    int32_t key;
    int32_t offset;     // absolute position of the record
    int32_t allocated;  // bytes held, a multiple of 128
    int32_t used;       // 4 + header length + data length
    int32_t subkey;
    unsigned char reserved[8];  // carried through unchanged, but for a replacement's passing mark
    int32_t position;   // position of this entry in the file
};

// A slot's header block as R3INFO copies it out: the 256 header bytes with
// the integers in host order (the type name cut to 13 characters, the
// magic's eighth byte NUL), then the file's path.
struct r3_header_block {
    char magic[8];
    char type_name[r3_type_name_bytes];
    int32_t revision;
    int32_t entry_count;
    int32_t entry_size;
    int32_t index_offset;
    unsigned char description[r3_description_bytes];
    char path[r3_path_bytes];
};
static_assert(sizeof(r3_header_block) == r3_header_bytes + r3_path_bytes);

// Creates a file (entry count raised to 16, rounded up to a multiple of 4)
// and opens it read-write. description is 216 bytes or null for zeros. A
// file already there is held for writing (waiting for its writer as an open
// for writing does) before it is cut and written anew.
int R3CREATE(const char* path, r3_handle* handle, const char* type_name, int entry_count,
             const void* description);
// R3CREATE only where no file has the name yet: ERR_CREATE otherwise.
int r3_create_new(const char* path, r3_handle* handle, const char* type_name, int entry_count,
                  const void* description);
// r3_create_new for a work file that is to replace another file: made
// readable by its owner alone, it takes like's permission bits and group
// before it holds a byte (plat::open_work_file).
int r3_create_work_file(const char* path, r3_handle* handle, const char* type_name, int entry_count,
                        const plat::file_access& like);
// Opens an existing file; the handle is 0 after any failure.
int R3OPEN(const char* path, r3_handle* handle, int mode);
// Closes the file and sets the handle to 0.
int R3CLOSE(r3_handle* handle);
// Copies the header block; does nothing with a null buffer.
int R3INFO(r3_handle handle, r3_header_block* info);

// A batch of writes and deletes the caller makes to a file open for
// writing, one after another on its own thread (a save of a well, an
// import, a bulk load). Outside a batch each write or delete is a change of
// its own, which readers see whole. Within one the writer keeps a change
// open from one operation to the next, ending it and letting readers in
// whenever it has run a few milliseconds, so a burst costs fewer writes of
// the change count. Readers wait for an open change, so a caller holds no
// batch while it waits on anything else (a user, another program).
// Batches nest; the last r3_batch_end of the handle, or R3CLOSE, ends the
// change still open. r3_batch_begin: R3_ERR_HANDLE for a handle that is not
// open (a batch of an open for reading changes nothing). r3_batch_end does
// nothing for a handle that holds no batch, and always returns 0.
int r3_batch_begin(r3_handle handle);
int r3_batch_end(r3_handle handle);

// A batch for a scope: begun as it is made, ended as it goes.
class r3_batch {
public:
    explicit r3_batch(r3_handle handle) : handle_(r3_batch_begin(handle) == 0 ? handle : 0) {}
    ~r3_batch() { r3_batch_end(handle_); }
    r3_batch(const r3_batch&) = delete;
    r3_batch& operator=(const r3_batch&) = delete;

private:
    r3_handle handle_;
};

// Counts the matching entries; with a list pointer stores a malloc'd copy of
// them sorted by type, key, subkey (null when none). 0 on failure.
int R3FIND(r3_handle handle, int type, int key, int subkey, r3_index_entry** list);
// Every live record (R3FIND with three wildcards).
int R3LIST(r3_handle handle, r3_index_entry** list);
// The whole index, free and deleted entries included, in index order.
int R3LISTALL(r3_handle handle, r3_index_entry** list);

// Reads the first matching record. Each pointer may be null. The header part
// goes to a new buffer when it is not empty (the pointer is left alone when
// it is); the data part to a new buffer, or null when it is empty.
int R3READ(r3_handle handle, int type, int key, int subkey, unsigned char** header,
           int* header_length, unsigned char** data, int* data_length);
// Writes a record, replacing the one of that key. A part is a buffer with a
// positive length, or null with length 0: for an existing record a null part
// keeps what the record held (for the data part, the bytes behind the new
// header part); for a new record it is empty.
int R3WRITE(r3_handle handle, int type, int key, int subkey, const void* header,
            int header_length, const void* data, int data_length);
// Marks the record of that key deleted; its space stays until compaction.
int R3DELETE(r3_handle handle, int type, int key, int subkey);
// Rewrites the file without deleted records and with add more index entries;
// the file is open again under the same handle afterwards (0 when it could
// not be reopened).
int R3COMPACT(r3_handle* handle, int add);

// 1 when the file starts with either magic and holds a type name of at most
// 15 characters, copied to type_name (16 bytes) when given; else 0.
int r3_check_magic(const char* path, char* type_name);

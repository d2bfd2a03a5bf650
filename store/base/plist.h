// Pooled doubly linked lists. A pool hands out elements of one data size
// from blocks allocated many at a time and takes them back; a list strings
// elements of one pool together. Several lists may share a pool.
//
// The caller only ever holds the address of an element's data; the two links
// sit in front of it. Element data is aligned for any scalar type.
//
// What must stay true:
// - every element of a live block is either in exactly one list or in the
//   pool's free chain, and the block's use count is the number in lists;
// - a block is freed as soon as its use count falls to 0, so a pool holds no
//   block without an element in use (until the pool itself is freed);
// - elements leave the free chain at its head and return at its tail, so a
//   freed element is reused only after every element that was free before it.
#pragma once
#include <cstddef>

// The links in front of every element, and at the start of every block.
struct plist_link {
    plist_link* prev;
    plist_link* next;
};

// A block: its links, its use count, then its elements (opaque to callers).
struct plist_block;

struct plist_pool {
    plist_link* block_head = nullptr;
    plist_link* block_tail = nullptr;
    plist_link* last_block = nullptr;  // the block an element was last found in
    plist_block* block_root = nullptr; // the blocks in a search tree by address
    plist_link* free_head = nullptr;   // elements in no list
    plist_link* free_tail = nullptr;
    std::size_t data_size = 0;         // bytes of data per element
    int per_block = 0;                 // elements per block
};

struct plist {
    plist_pool* pool = nullptr;
    plist_link* head = nullptr;
    plist_link* tail = nullptr;
};

// Modes of plist_move and directions of plist_step.
constexpr int PLIST_BEFORE = 3;
constexpr int PLIST_AFTER = 4;
constexpr int PLIST_NEXT = 1;
constexpr int PLIST_PREV = 2;   // any value but PLIST_NEXT steps back

// Frees the pool's blocks, clears it and sets the two sizes. Returns the pool;
// none (1000004) for no pool or fewer than one element per block.
plist_pool* plist_pool_init(plist_pool* pool, std::size_t data_size, int per_block);
// Frees every block whatever its use count and clears the pool; lists drawing
// from it must not be used afterwards.
void plist_pool_free(plist_pool* pool);

// Binds the list to the pool with an empty chain; none when either is missing.
plist* plist_init(plist_pool* pool, plist* list);

// A new element at the tail of the list: its data, or none (1000002) when no
// block can be had. Elements of a new block are zero; a reused element keeps
// the bytes it held.
void* plist_add(plist* list);
// Unlinks the element and gives it back to the pool; frees its block when the
// block's last element in use goes. Returns the block while it lives, else
// none; none (1000004) and nothing changed when the element is not the pool's.
plist_block* plist_remove(plist* list, void* element);
// Removes every element (from the head).
void plist_clear(plist* list);
void plist_remove_all(plist* list);

// The data of an element starts this far after its links.
constexpr std::size_t plist_link_room =
    (sizeof(plist_link) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

inline void* plist_data_of(plist_link* element) {
    return element ? reinterpret_cast<unsigned char*>(element) + plist_link_room : nullptr;
}

// Data of the element a link names (the list's head or tail link), none for none.
inline void* plist_first(const plist*, plist_link* head) { return plist_data_of(head); }
inline void* plist_last(const plist*, plist_link* tail) { return plist_data_of(tail); }
// The same with the list's own links.
inline void* plist_first(const plist* list) { return list ? plist_data_of(list->head) : nullptr; }
inline void* plist_last(const plist* list) { return list ? plist_data_of(list->tail) : nullptr; }
// Data of the next element (direction PLIST_NEXT) or the previous one (any
// other direction); none at the end or for no element.
inline void* plist_step(int direction, void* element) {
    if (!element) return nullptr;
    auto* link = reinterpret_cast<plist_link*>(static_cast<unsigned char*>(element) - plist_link_room);
    return plist_data_of(direction == PLIST_NEXT ? link->next : link->prev);
}

// Moves an element of the list before (PLIST_BEFORE) or after (PLIST_AFTER)
// another element of the same list. Nothing happens when both are the same.
// Returns the element; none (1000004) with the list unchanged for a missing
// argument or another mode.
void* plist_move(void* element, int mode, void* target, plist* list);

// Moves an element of one list to the tail of another list of the same pool,
// keeping its bytes and its place in the pool. Returns the element; none
// (1000004) with both lists unchanged when an argument is missing, the lists
// draw from different pools, the element is not in use in that pool or it is
// not an element of the list it leaves. Finding it there walks the list from
// the element towards both ends.
void* plist_transfer(plist* from, void* element, plist* to);

int plist_count(const plist* list);
// The count plus 1, or 0 for an empty list.
int plist_count_plus_one(const plist* list);

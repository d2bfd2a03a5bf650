// Pooled lists: one set of chain routines serves the lists, the free chain
// and the block chain, since elements and blocks both start with two links.
#include "store/base/plist.h"

#include "store/base/errors.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

// Beside the chain of blocks, a pool keeps its blocks in a search tree by
// address (a treap: ordered by address, each block above the blocks under
// it in a priority drawn from its address), so that the block of an element
// is found in steps that grow with the logarithm of the number of blocks.
struct plist_block {
    plist_link link;
    std::size_t use_count;   // elements of this block that are in some list
    plist_block* lower;      // blocks at lower addresses, in the tree
    plist_block* higher;     // blocks at higher addresses
};

namespace {

constexpr std::size_t data_align = alignof(std::max_align_t);

constexpr std::size_t round_up(std::size_t n) { return (n + data_align - 1) / data_align * data_align; }

// The data of an element starts this far after its links; blocks keep their
// elements on the same alignment.
constexpr std::size_t link_room = round_up(sizeof(plist_link));
static_assert(link_room == plist_link_room);
constexpr std::size_t block_room = round_up(sizeof(plist_block));

void* data_of(plist_link* element) {
    return element ? reinterpret_cast<unsigned char*>(element) + link_room : nullptr;
}

plist_link* link_of(void* data) {
    return reinterpret_cast<plist_link*>(static_cast<unsigned char*>(data) - link_room);
}

unsigned char* first_element(plist_block* block) {
    return reinterpret_cast<unsigned char*>(block) + block_room;
}

// Bytes from one element to the next, or 0 when the size cannot be had.
std::size_t element_stride(const plist_pool* pool) {
    constexpr std::size_t max = std::numeric_limits<std::size_t>::max();
    if (pool->data_size > max - link_room - data_align) return 0;
    return round_up(link_room + pool->data_size);
}

std::size_t block_bytes(const plist_pool* pool) {
    std::size_t stride = element_stride(pool);
    std::size_t count = static_cast<std::size_t>(pool->per_block);
    if (stride == 0 || count == 0) return 0;
    if (stride > (std::numeric_limits<std::size_t>::max() - block_room) / count) return 0;
    return block_room + stride * count;
}

void plist_link_tail(plist_link* element, plist_link*& head, plist_link*& tail) {
    element->prev = tail;
    element->next = nullptr;
    if (tail)
        tail->next = element;
    else
        head = element;
    tail = element;
}

void plist_unlink(plist_link* element, plist_link*& head, plist_link*& tail) {
    if (element->prev)
        element->prev->next = element->next;
    else
        head = element->next;
    if (element->next)
        element->next->prev = element->prev;
    else
        tail = element->prev;
    element->prev = element->next = nullptr;
}

// Links an unlinked element before or after the target (mode checked by the caller).
void plist_link_at(plist_link* element, int mode, plist_link* target, plist_link*& head, plist_link*& tail) {
    if (mode == PLIST_BEFORE) {
        element->prev = target->prev;
        element->next = target;
        if (target->prev)
            target->prev->next = element;
        else
            head = element;
        target->prev = element;
    } else {
        element->next = target->next;
        element->prev = target;
        if (target->next)
            target->next->prev = element;
        else
            tail = element;
        target->next = element;
    }
}

std::uintptr_t address_of(const plist_block* block) { return reinterpret_cast<std::uintptr_t>(block); }

// A block's place in the tree's heap order: its address, mixed.
std::uint64_t priority_of(const plist_block* block) {
    std::uint64_t h = address_of(block);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// Joins two trees, every block of the first below every block of the second.
plist_block* tree_join(plist_block* low, plist_block* high) {
    if (!low) return high;
    if (!high) return low;
    if (priority_of(low) > priority_of(high)) {
        low->higher = tree_join(low->higher, high);
        return low;
    }
    high->lower = tree_join(low, high->lower);
    return high;
}

// Parts the tree into the blocks below the address and the rest.
void tree_split(plist_block* tree, std::uintptr_t address, plist_block** low, plist_block** high) {
    if (!tree) {
        *low = *high = nullptr;
    } else if (address_of(tree) < address) {
        tree_split(tree->higher, address, &tree->higher, high);
        *low = tree;
    } else {
        tree_split(tree->lower, address, low, &tree->lower);
        *high = tree;
    }
}

void tree_insert(plist_pool* pool, plist_block* block) {
    plist_block *low = nullptr, *high = nullptr;
    tree_split(pool->block_root, address_of(block), &low, &high);
    block->lower = block->higher = nullptr;
    pool->block_root = tree_join(tree_join(low, block), high);
}

void tree_erase(plist_pool* pool, plist_block* block) {
    plist_block *low = nullptr, *rest = nullptr, *high = nullptr;
    tree_split(pool->block_root, address_of(block), &low, &rest);
    tree_split(rest, address_of(block) + 1, &rest, &high);
    pool->block_root = tree_join(low, high);
}

// The block at the highest address not above the address given, or none.
plist_block* tree_floor(const plist_pool* pool, std::uintptr_t address) {
    plist_block* found = nullptr;
    for (plist_block* b = pool->block_root; b;) {
        if (address_of(b) <= address) {
            found = b;
            b = b->higher;
        } else {
            b = b->lower;
        }
    }
    return found;
}

bool plist_pool_grow(plist_pool* pool) {
    std::size_t bytes = block_bytes(pool);
    if (bytes == 0) return false;
    auto* block = static_cast<plist_block*>(std::calloc(1, bytes));
    if (!block) return false;
    plist_link_tail(&block->link, pool->block_head, pool->block_tail);
    tree_insert(pool, block);
    std::size_t stride = element_stride(pool);
    unsigned char* element = first_element(block);
    for (int i = 0; i < pool->per_block; ++i, element += stride)
        plist_link_tail(reinterpret_cast<plist_link*>(element), pool->free_head, pool->free_tail);
    return true;
}

bool block_holds(const plist_pool* pool, plist_link* link, std::uintptr_t address) {
    auto* block = reinterpret_cast<plist_block*>(link);
    auto start = reinterpret_cast<std::uintptr_t>(first_element(block));
    auto end = reinterpret_cast<std::uintptr_t>(block) + block_bytes(pool);
    return address >= start && address < end && (address - start) % element_stride(pool) == 0;
}

// The block the last element was found in is tried first: elements are
// mostly added and removed in runs from one block. Else the block at the
// highest address below the element's is the only one that may hold it.
plist_block* plist_pool_block_of(plist_pool* pool, const plist_link* element) {
    auto address = reinterpret_cast<std::uintptr_t>(element);
    if (pool->last_block && block_holds(pool, pool->last_block, address))
        return reinterpret_cast<plist_block*>(pool->last_block);
    plist_block* block = tree_floor(pool, address);
    if (!block || !block_holds(pool, &block->link, address)) return nullptr;
    pool->last_block = &block->link;
    return block;
}

void plist_pool_free_block(plist_pool* pool, plist_block* block) {
    if (block->use_count == 0) {
        std::size_t stride = element_stride(pool);
        unsigned char* element = first_element(block);
        for (int i = 0; i < pool->per_block; ++i, element += stride)
            plist_unlink(reinterpret_cast<plist_link*>(element), pool->free_head, pool->free_tail);
    }
    plist_unlink(&block->link, pool->block_head, pool->block_tail);
    tree_erase(pool, block);
    if (pool->last_block == &block->link) pool->last_block = nullptr;
    std::free(block);
}

// Gives an element of the list back to the pool. False when the element is
// not an element in use of this pool (nothing is changed then).
bool take_back(plist* list, plist_link* link, plist_block** live_block) {
    plist_pool* pool = list->pool;
    plist_block* block = plist_pool_block_of(pool, link);
    if (!block || block->use_count == 0) return false;
    plist_unlink(link, list->head, list->tail);
    plist_link_tail(link, pool->free_head, pool->free_tail);
    *live_block = block;
    if (--block->use_count > 0) return true;
    plist_pool_free_block(pool, block);
    *live_block = nullptr;
    return true;
}

void report_foreign(const char* name) {
    err_set(name, ERR_ARGUMENT, "Element is not in use in this list's pool", nullptr);
}

// Whether the element is one of the list's: its chain, walked both ways at
// once, ends at the list's head or tail (an element near either end is
// found in a few steps).
bool in_list(const plist* list, const plist_link* element) {
    const plist_link* back = element;
    const plist_link* ahead = element;
    while (back && ahead) {
        if (back == list->head || ahead == list->tail) return true;
        back = back->prev;
        ahead = ahead->next;
    }
    for (; back; back = back->prev)
        if (back == list->head) return true;
    for (; ahead; ahead = ahead->next)
        if (ahead == list->tail) return true;
    return false;
}

void release_blocks(plist_pool* pool) {
    plist_link* link = pool->block_head;
    while (link) {
        plist_link* next = link->next;
        std::free(link);
        link = next;
    }
    *pool = plist_pool{};
}

} // namespace

plist_pool* plist_pool_init(plist_pool* pool, std::size_t data_size, int per_block) {
    if (!pool) return nullptr;
    release_blocks(pool);
    if (per_block < 1) {
        err_set("plist_pool_init", ERR_ARGUMENT, "Elements per block must be at least 1", nullptr);
        return nullptr;
    }
    pool->data_size = data_size;
    pool->per_block = per_block;
    return pool;
}

void plist_pool_free(plist_pool* pool) {
    if (pool) release_blocks(pool);
}

plist* plist_init(plist_pool* pool, plist* list) {
    if (!pool || !list) return nullptr;
    *list = plist{pool, nullptr, nullptr};
    return list;
}

void* plist_add(plist* list) {
    if (!list || !list->pool) return nullptr;
    plist_pool* pool = list->pool;
    if (pool->per_block < 1) {
        err_set("plist_add", ERR_ARGUMENT, "List pool is not set up", nullptr);
        return nullptr;
    }
    if (!pool->free_head && !plist_pool_grow(pool)) {
        err_set("plist_add", ERR_MEMORY, "Cannot allocate a block of list elements", nullptr);
        return nullptr;
    }
    plist_link* element = pool->free_head;
    plist_unlink(element, pool->free_head, pool->free_tail);
    plist_pool_block_of(pool, element)->use_count++;
    plist_link_tail(element, list->head, list->tail);
    return data_of(element);
}

plist_block* plist_remove(plist* list, void* element) {
    if (!list || !list->pool || !element) return nullptr;
    plist_block* block = nullptr;
    if (!take_back(list, link_of(element), &block)) report_foreign("plist_remove");
    return block;
}

// Both stop rather than loop for ever on a chain that holds a foreign element.
void plist_clear(plist* list) {
    if (!list || !list->pool) return;
    plist_block* block = nullptr;
    while (list->head)
        if (!take_back(list, list->head, &block)) return report_foreign("plist_clear");
}

void plist_remove_all(plist* list) {
    if (!list || !list->pool) return;
    plist_block* block = nullptr;
    while (void* element = plist_first(list, list->head))
        if (!take_back(list, link_of(element), &block)) return report_foreign("plist_remove_all");
}

void* plist_move(void* element, int mode, void* target, plist* list) {
    if (!element || !target || !list || (mode != PLIST_BEFORE && mode != PLIST_AFTER)) {
        err_set("plist_move", ERR_ARGUMENT, "Missing element or list, or unknown mode", nullptr);
        return nullptr;
    }
    if (element == target) return element;
    plist_link* link = link_of(element);
    plist_unlink(link, list->head, list->tail);
    plist_link_at(link, mode, link_of(target), list->head, list->tail);
    return element;
}

void* plist_transfer(plist* from, void* element, plist* to) {
    if (!from || !to || !element || !from->pool || from->pool != to->pool) {
        err_set("plist_transfer", ERR_ARGUMENT, "Missing element or list, or lists of different pools", nullptr);
        return nullptr;
    }
    plist_link* link = link_of(element);
    const plist_block* block = plist_pool_block_of(from->pool, link);
    if (!block || block->use_count == 0) {
        report_foreign("plist_transfer");
        return nullptr;
    }
    if (!in_list(from, link)) {
        err_set("plist_transfer", ERR_ARGUMENT, "Element is not in the list it leaves", nullptr);
        return nullptr;
    }
    plist_unlink(link, from->head, from->tail);
    plist_link_tail(link, to->head, to->tail);
    return element;
}

int plist_count(const plist* list) {
    int count = 0;
    for (plist_link* link = list ? list->head : nullptr; link; link = link->next) ++count;
    return count;
}

int plist_count_plus_one(const plist* list) {
    int count = plist_count(list);
    return count ? count + 1 : 0;
}

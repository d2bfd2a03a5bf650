// A threaded AVL tree: an ordered index whose empty child links are threads
// to the in-order neighbours, so a walk in key order needs no stack.
//
// The tree never looks inside an item; seven operations given at creation
// compare keys, take an item's key, make and free the stored copies, and
// allocate and release the tree's own memory. Nodes are never removed one by
// one; a tree is destroyed whole.
//
// What must stay true:
// - the in-order walk gives strictly ascending keys;
// - every balance is -1, 0 or +1 between insertions (+1: left side taller);
// - a left thread names the in-order predecessor, a right thread the
//   successor; the smallest node's left thread and the largest node's right
//   thread name the head;
// - the head holds no item; its left link is the root (a thread to itself
//   when the tree is empty) and its right link a child link to itself.
#pragma once
#include <cstddef>
#include <cstdint>

struct tavl_node {
    void* item;
    tavl_node* left;
    tavl_node* right;
    std::int8_t balance;         // +2 or -2 only inside an insertion
    std::uint8_t left_is_child;  // 1 child, 0 thread
    std::uint8_t right_is_child;
};

using tavl_compare_fn = int (*)(const void* a, const void* b);
using tavl_key_fn = const void* (*)(const void* item);
using tavl_make_fn = void* (*)(const void* item);
using tavl_free_fn = void (*)(void* item);
using tavl_copy_fn = void* (*)(void* dest, const void* src);
using tavl_alloc_fn = void* (*)(std::size_t size);
using tavl_release_fn = void (*)(void* memory);

// The tree: its head node and its operations.
struct tavl_ops {
    tavl_node* head;
    tavl_compare_fn compare;
    tavl_key_fn key_of;
    tavl_make_fn make_item;
    tavl_free_fn free_item;
    tavl_copy_fn copy_item;
    tavl_alloc_fn allocate;
    tavl_release_fn release;
};

// A new empty tree, or none: 1000004 when an operation the tree calls is
// missing (copy item may be none), 1000002 when memory cannot be had.
tavl_ops* tavl_new(tavl_compare_fn compare, tavl_key_fn key_of, tavl_make_fn make_item, tavl_free_fn free_item,
                   tavl_copy_fn copy_item, tavl_alloc_fn allocate, tavl_release_fn release);

// Inserts a stored copy of the item and returns its node. For an equal key
// the existing node comes back unchanged, or with replace set it takes a new
// copy and the old one is freed. None (1000002) when a node or copy cannot be
// had; the tree is then as it was.
tavl_node* tavl_add(tavl_ops* tree, const void* item, int replace);
tavl_node* tavl_find(const tavl_ops* tree, const void* key);
// The in-order successor, none after the largest node; from the head, the
// smallest node (none for an empty tree).
tavl_node* tavl_next(const tavl_node* node);
tavl_node* tavl_head(const tavl_ops* tree);

// Free item on every item, then every node, the head and the tree.
void tavl_destroy(tavl_ops* tree);
// For trees of items below: frees each item's array, then tavl_destroy.
void tavl_destroy_items(tavl_ops* tree);
// For a tree whose items hold inner trees: tavl_destroy_items on each inner
// tree, then tavl_destroy on the outer one.
void tavl_destroy_nested(tavl_ops* tree);

// Rotates a subtree whose root is out of balance (+2 or -2) and returns its
// new root; *changed (when given) becomes 1 after a double rotation or a
// single one whose child was not balanced, else 0. A node in balance comes
// back unchanged.
tavl_node* tavl_rebalance(tavl_node* node, int* changed);

// The items the system indexes: the key first, so the item is its own key.
// The pointer is an int array of count elements, or an inner tree.
struct tavl_item {
    float key;
    int count;
    void* list;
};

int tavl_cmp_float(const void* a, const void* b);
int tavl_cmp_float2(const void* a, const void* b);
const void* tavl_key(const void* item);
const void* tavl_key2(const void* item);
void* tavl_dup_item(const void* item);                    // all three fields
void* tavl_new_item(const void* item);                    // key and count, no pointer
void* tavl_copy_item(void* dest, const void* src);        // all three fields
void* tavl_copy_item2(void* dest, const void* src);
void* tavl_copy_item_list(void* dest, const void* src);   // with a new copy of the ints; none when it cannot be had
void tavl_free_item(void* item);                          // the int array and the item

// The C allocation functions, as operations of a tree (and the plain release
// of an item of the value index).
void* tavl_malloc(std::size_t size);
void tavl_free(void* memory);

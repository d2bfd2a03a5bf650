// The threaded AVL tree and the item operations of the indexes built on it.
// Insertion follows the classic one-pass scheme: remember the deepest node
// on the path that is out of balance already, fix the balances below it, and
// rotate there once.
#include "store/base/tavl.h"

#include "store/base/errors.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The head is the only node whose right link is a child link to itself.
bool is_head(const tavl_node* node) { return node->right == node && node->right_is_child; }

// Builds a leaf: balance 0 and both links marked as threads, to be filled by link_below. When the
// item cannot be copied the node's memory goes back, so a null result leaves nothing behind.
tavl_node* new_node(tavl_ops* tree, const void* item) {
    void* memory = tree->allocate(sizeof(tavl_node));
    if (!memory) return nullptr;
    auto* node = new (memory) tavl_node{nullptr, nullptr, nullptr, 0, 0, 0};
    node->item = tree->make_item(item);
    if (!node->item) {
        tree->release(node);
        return nullptr;
    }
    return node;
}

// Links a new node below the last node of the search path, taking over the
// thread it ends in and leaving a thread back to that node.
void link_below(tavl_node* parent, tavl_node* node, bool on_left) {
    if (on_left) {
        // The parent's old thread must be read before it is overwritten. In an empty tree the
        // parent is the head, whose left link names itself, so both threads of the first node name
        // the head.
        node->left = parent->left;
        node->right = parent;
        parent->left = node;
        parent->left_is_child = 1;
    } else {
        node->right = parent->right;
        node->left = parent;
        parent->right = node;
        parent->right_is_child = 1;
    }
}

tavl_node* replace_item(tavl_ops* tree, tavl_node* node, const void* item) {
    // The new copy is made before the old one is freed, so a failure leaves the node as it was.
    // The keys compare equal, so the node's place in the order stands.
    void* copy = tree->make_item(item);
    if (!copy) {
        err_set("tavl_add", ERR_MEMORY, "Cannot copy a tree item", nullptr);
        return nullptr;
    }
    tree->free_item(node->item);
    node->item = copy;
    return node;
}

// Rotations at a node whose left side is two levels taller.
tavl_node* rotate_from_left(tavl_node* s, int* changed) {
    tavl_node* l = s->left;
    // The left child leans right, so its right child x has to become the root, by a double
    // rotation. Adding 3, 1, 2 gets here with s = 3, l = 1 and x = 2, and leaves 2 above 1 and 3.
    if (l->balance == -1) {
        tavl_node* x = l->right;
        if (x->left_is_child) {
            l->right = x->left;
        } else {
            // With no left subtree in x to take over, l's right link turns from a child link into
            // a thread, since x is now l's in-order successor.
            l->right = x;
            l->right_is_child = 0;
        }
        x->left = l;
        x->left_is_child = 1;
        if (x->right_is_child) {
            s->left = x->right;
        } else {
            s->left = x;
            s->left_is_child = 0;
        }
        x->right = s;
        x->right_is_child = 1;
        // x's left subtree went to l and its right one to s, so the shorter of them leaves its new
        // owner leaning away. With x at +1, s got the shorter one and becomes -1 while l becomes
        // 0; with x at -1, l becomes +1 and s 0.
        l->balance = x->balance == -1 ? 1 : 0;
        s->balance = x->balance == 1 ? -1 : 0;
        x->balance = 0;
        *changed = 1;
        return x;
    }
    // Single rotation: l's right subtree lies between l and s in key order and so becomes s's left
    // side. If there is none, s gets a thread to its predecessor l.
    if (l->right_is_child) {
        s->left = l->right;
    } else {
        s->left = l;
        s->left_is_child = 0;
    }
    l->right = s;
    l->right_is_child = 1;
    int b = l->balance;
    *changed = b != 0;
    // With b = 1 both balances become 0 and the subtree is one level lower. With b = 0 they become
    // -1 for l and +1 for s, and the height stays, which is why *changed is 0 then.
    l->balance = static_cast<std::int8_t>(b - 1);
    s->balance = static_cast<std::int8_t>(-(b - 1));
    return l;
}

// The mirror image: the right side is two levels taller.
tavl_node* rotate_from_right(tavl_node* s, int* changed) {
    tavl_node* r = s->right;
    // Adding 1, 3, 2 gets here with s = 1, r = 3 and x = 2; the right child leans left, so x
    // becomes the root.
    if (r->balance == 1) {
        tavl_node* x = r->left;
        if (x->right_is_child) {
            r->left = x->right;
        } else {
            r->left = x;
            r->left_is_child = 0;
        }
        x->right = r;
        x->right_is_child = 1;
        if (x->left_is_child) {
            s->right = x->left;
        } else {
            s->right = x;
            s->right_is_child = 0;
        }
        x->left = s;
        x->left_is_child = 1;
        // Here x's right subtree went to r and its left one to s, so x at +1 leaves r at -1, and x
        // at -1 leaves s at +1.
        r->balance = x->balance == 1 ? -1 : 0;
        s->balance = x->balance == -1 ? 1 : 0;
        x->balance = 0;
        *changed = 1;
        return x;
    }
    if (r->left_is_child) {
        s->right = r->left;
    } else {
        s->right = r;
        s->right_is_child = 0;
    }
    r->left = s;
    r->left_is_child = 1;
    int b = r->balance;
    *changed = b != 0;
    r->balance = static_cast<std::int8_t>(b + 1);
    s->balance = static_cast<std::int8_t>(-(b + 1));
    return r;
}

// Calls visit on every node in key order; the successor is taken before the
// visit, so the visit may free the node.
template <typename Visit> void walk_nodes(tavl_ops* tree, Visit visit) {
    tavl_node* node = tavl_next(tree->head);
    while (node) {
        // The successor lies either at the end of a thread or down the left side of the right
        // child. Finding it therefore touches this node, later ones and the head, but no node
        // already visited and perhaps freed.
        tavl_node* next = tavl_next(node);
        visit(node);
        node = next;
    }
}

} // namespace

tavl_ops* tavl_new(tavl_compare_fn compare, tavl_key_fn key_of, tavl_make_fn make_item, tavl_free_fn free_item,
                   tavl_copy_fn copy_item, tavl_alloc_fn allocate, tavl_release_fn release) {
    if (!compare || !key_of || !make_item || !free_item || !allocate || !release) {
        err_set("tavl_new", ERR_ARGUMENT, "Missing tree operation", nullptr);
        return nullptr;
    }
    void* tree_memory = allocate(sizeof(tavl_ops));
    // The second allocation is tried only after the first succeeded, so testing head_memory alone
    // covers both failures.
    void* head_memory = tree_memory ? allocate(sizeof(tavl_node)) : nullptr;
    if (!head_memory) {
        if (tree_memory) release(tree_memory);
        err_set("tavl_new", ERR_MEMORY, "Cannot create a tree", nullptr);
        return nullptr;
    }
    auto* head = new (head_memory) tavl_node{nullptr, nullptr, nullptr, 0, 0, 1};
    // The left link is a thread to the head itself, which marks the tree as empty; the right one
    // is flagged as a child, which is how is_head knows the head and how a walk can start from it.
    head->left = head;
    head->right = head;
    return new (tree_memory) tavl_ops{head, compare, key_of, make_item, free_item, copy_item, allocate, release};
}

tavl_node* tavl_add(tavl_ops* tree, const void* item, int replace) {
    if (!tree || !item) {
        err_set("tavl_add", ERR_ARGUMENT, "Missing tree or item", nullptr);
        return nullptr;
    }
    tavl_node* head = tree->head;
    const void* key = tree->key_of(item);
    tavl_node* s = head;          // deepest node on the path out of balance
    tavl_node* s_parent = nullptr;
    tavl_node* p = head;          // where the new node goes
    bool on_left = true;
    if (head->left_is_child) {
        tavl_node* parent = head;
        p = head->left;
        for (;;) {
            // Keeps the last unbalanced node met, so the nodes below s on the path all have
            // balance 0 and can take one more level without a rotation.
            if (p->balance != 0) {
                s = p;
                s_parent = parent;
            }
            int c = tree->compare(key, tree->key_of(p->item));
            // An equal key ends the call before any link or balance has changed.
            if (c == 0) return replace ? replace_item(tree, p, item) : p;
            on_left = c < 0;
            if (!(on_left ? p->left_is_child : p->right_is_child)) break;
            parent = p;
            p = on_left ? p->left : p->right;
        }
    }

    // Made before the tree is touched, so a failure here needs no undoing.
    tavl_node* node = new_node(tree, item);
    if (!node) {
        err_set("tavl_add", ERR_MEMORY, "Cannot create a tree node", nullptr);
        return nullptr;
    }
    link_below(p, node, on_left);

    // If s is still the head, the walk starts at the root, which is the head's left link. In a
    // tree that was empty that link is already the new node, and the loop below does not run.
    bool below_s_on_left = s == head || tree->compare(key, tree->key_of(s->item)) < 0;
    for (tavl_node* q = below_s_on_left ? s->left : s->right; q != node;) {
        bool left = tree->compare(key, tree->key_of(q->item)) < 0;
        q->balance = left ? 1 : -1;
        q = left ? q->left : q->right;
    }
    // No node on the path was out of balance, so the whole tree grew by one level and nothing
    // needs rotating.
    if (s == head) return node;
    // s was at +1 or -1. From +1, a node added on the right gives 0 and the height above stays;
    // one added on the left gives 2 and needs a rotation.
    s->balance = static_cast<std::int8_t>(s->balance + (below_s_on_left ? 1 : -1));
    if (s->balance == 2 || s->balance == -2) {
        int changed = 0;
        tavl_node* root = tavl_rebalance(s, &changed);
        // When s is the root its parent is the head, so the first branch also sets the tree's new
        // root.
        if (s_parent->left == s && s_parent->left_is_child)
            s_parent->left = root;
        else
            s_parent->right = root;
    }
    return node;
}

tavl_node* tavl_find(const tavl_ops* tree, const void* key) {
    // The head holds no item to compare with, so an empty tree must be answered before the search
    // starts.
    if (!tree || !tree->head->left_is_child) return nullptr;
    tavl_node* p = tree->head->left;
    for (;;) {
        int c = tree->compare(key, tree->key_of(p->item));
        if (c == 0) return p;
        // A thread in the search direction means that no node with this key exists; following it
        // would lead back up the tree.
        if (!(c < 0 ? p->left_is_child : p->right_is_child)) return nullptr;
        p = c < 0 ? p->left : p->right;
    }
}

tavl_node* tavl_next(const tavl_node* node) {
    if (!node) return nullptr;
    // A right thread already names the successor; a right child leads to it through its leftmost
    // node. From the head, the child link to itself makes the descent start at the root, and in an
    // empty tree it stops at the head at once.
    tavl_node* q = node->right;
    if (node->right_is_child)
        while (q->left_is_child) q = q->left;
    return is_head(q) ? nullptr : q;
}

tavl_node* tavl_head(const tavl_ops* tree) { return tree ? tree->head : nullptr; }

void tavl_destroy(tavl_ops* tree) {
    if (!tree) return;
    walk_nodes(tree, [tree](tavl_node* node) {
        tree->free_item(node->item);
        tree->release(node);
    });
    // Copied out because the function pointer lives in the tree's own memory; the head goes first
    // since tree->head is read from there too.
    tavl_release_fn release = tree->release;
    release(tree->head);
    release(tree);
}

// The arrays are freed here once and their pointers cleared, so that a free
// item that frees arrays too (tavl_free_item) does not free them again.
void tavl_destroy_items(tavl_ops* tree) {
    if (!tree) return;
    walk_nodes(tree, [](tavl_node* node) {
        auto* item = static_cast<tavl_item*>(node->item);
        std::free(item->list);
        item->list = nullptr;
    });
    tavl_destroy(tree);
}

void tavl_destroy_nested(tavl_ops* tree) {
    if (!tree) return;
    walk_nodes(tree, [](tavl_node* node) {
        auto* item = static_cast<tavl_item*>(node->item);
        // Each inner tree is destroyed through its own operations. The pointer is then cleared so
        // that the outer tree's free item cannot take the inner tree for a plain array.
        tavl_destroy_items(static_cast<tavl_ops*>(item->list));
        item->list = nullptr;
    });
    tavl_destroy(tree);
}

tavl_node* tavl_rebalance(tavl_node* node, int* changed) {
    int ignored = 0;
    if (!changed) changed = &ignored;
    *changed = 0;
    if (!node) return nullptr;
    if (node->balance == 2) return rotate_from_left(node, changed);
    if (node->balance == -2) return rotate_from_right(node, changed);
    return node;
}

// Item operations.

int tavl_cmp_float(const void* a, const void* b) {
    float x = static_cast<const tavl_item*>(a)->key;
    float y = static_cast<const tavl_item*>(b)->key;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int tavl_cmp_float2(const void* a, const void* b) { return tavl_cmp_float(a, b); }

// The compare functions receive whole items, so what is passed to tavl_find for such a tree must
// point to a tavl_item with its key set, not to a bare float.
const void* tavl_key(const void* item) { return item; }

const void* tavl_key2(const void* item) { return item; }

void* tavl_dup_item(const void* item) {
    auto* copy = static_cast<tavl_item*>(std::malloc(sizeof(tavl_item)));
    // The pointer is copied, not the array behind it, so source and copy share one array and only
    // one of them may free it.
    if (copy) *copy = *static_cast<const tavl_item*>(item);
    return copy;
}

void* tavl_new_item(const void* item) {
    auto* copy = static_cast<tavl_item*>(std::malloc(sizeof(tavl_item)));
    if (!copy) return nullptr;
    const auto* from = static_cast<const tavl_item*>(item);
    *copy = tavl_item{from->key, from->count, nullptr};
    return copy;
}

void* tavl_copy_item(void* dest, const void* src) {
    *static_cast<tavl_item*>(dest) = *static_cast<const tavl_item*>(src);
    return dest;
}

void* tavl_copy_item2(void* dest, const void* src) { return tavl_copy_item(dest, src); }

// On failure the destination keeps no array and a count of 0, so nobody
// walks ints that are not there.
void* tavl_copy_item_list(void* dest, const void* src) {
    auto* to = static_cast<tavl_item*>(dest);
    const auto* from = static_cast<const tavl_item*>(src);
    to->key = from->key;
    to->count = from->count;
    // Cleared before the early return, so the destination does not end up sharing the source's
    // array.
    to->list = nullptr;
    if (from->count <= 0 || !from->list) return dest;
    std::size_t bytes = static_cast<std::size_t>(from->count) * sizeof(int);
    void* ints = std::malloc(bytes);
    if (!ints) {
        to->count = 0;
        return nullptr;
    }
    std::memcpy(ints, from->list, bytes);
    to->list = ints;
    return dest;
}

// Fits items whose pointer is null or came from malloc; an inner tree must be destroyed and its
// pointer cleared first.
void tavl_free_item(void* item) {
    if (!item) return;
    std::free(static_cast<tavl_item*>(item)->list);
    std::free(item);
}

void* tavl_malloc(std::size_t size) { return std::malloc(size); }

void tavl_free(void* memory) { std::free(memory); }

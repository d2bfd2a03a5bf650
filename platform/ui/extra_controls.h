// Internals: the controls kept in their own files (tab control, scroll
// bar), reached from the control factory. Nothing outside platform/
// includes this.
#pragma once
#include "platform/ui/detail.h"

class QListWidget;

namespace plat::detail {

// Each returns none when the class is not its own.
QWidget* make_extra_control(const record_ptr& rec, const std::string& lower_class,
                            QWidget* parent);
// True when the widget is one of these controls; the answer in *result.
bool extra_control_message(const record_ptr& rec, unsigned msg, uintptr_t wparam,
                           intptr_t lparam, intptr_t* result);

QWidget* make_tab_control(const record_ptr& rec, QWidget* parent);
bool tab_control_message(QWidget* w, unsigned msg, uintptr_t wparam, intptr_t lparam,
                         intptr_t* result);
QWidget* make_scroll_bar(const record_ptr& rec, QWidget* parent);
bool scroll_bar_message(QWidget* w, unsigned msg, uintptr_t wparam, intptr_t lparam,
                        intptr_t* result);

// A group box drawn as dialog templates expect (group_box.cpp).
QWidget* make_group_box(const QString& title, QWidget* parent);

// Owner-drawn list boxes (owner_draw.cpp): the delegate that has the
// dialog paint each item, and the height the dialog gives an added item.
bool is_owner_drawn_list(const record_ptr& rec);
void make_owner_drawn(const record_ptr& rec, QListWidget* list);
void measure_owner_item(const record_ptr& rec, QListWidget* list, int index);

// List boxes that draw their own items expand tabs (list_tabs.cpp): at the
// default stops until the dialog sets its own; 0 for an owner-drawn list.
void make_tabbed(const record_ptr& rec, QListWidget* list);
intptr_t set_list_tab_stops(QListWidget* list, int count, intptr_t stops);

} // namespace plat::detail

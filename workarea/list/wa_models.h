// Model lists: the plot and AVO models that other applications of the suite
// build on cross sections and list in workarea.lst. A model entry holds the
// model label with its name, "LOGFILE:", "LOGNAME:", "CORFILE:" and any
// number of "TRACEFILE:" / "TRACENAME:" pairs.
#pragma once
#include "workarea/list/workarea_list.h"

#include <string>
#include <vector>

struct wa_trace {
    char file[15] = {}; // 14 characters at most
    char name[33] = {}; // 32 characters at most
};

struct wa_model {
    char name[15] = {};
    char log_file[15] = {};
    char log_name[30] = {};
    char cor_file[16] = {};
    std::vector<wa_trace> traces;
};

// All models of a kind (filter 32 plot models, 64 AVO models), sorted by log
// name and their traces by trace name (byte order). The number of models,
// or -1 when the list cannot be read (the error stack shown when it holds a
// fault). An empty list gives 0 and leaves 1000011 on the stack.
int wa_get_model(const char* folder, std::vector<wa_model>* models, int filter);
// Releases what wa_get_model gave: each model's traces, then the models.
void wa_free_models(std::vector<wa_model>* models);

// The models of kind 8 or 9 whose fields equal every criterion exactly; the
// number of matching entries in *found (also for other kinds, which give no
// records).
std::vector<wa_model> wa_list_read_sel(int kind, const char* folder,
                                       const std::vector<ddinfo_entry>& criteria, int* found);

// Model records of entry texts (kind 8 plot, 9 AVO models; others none).
std::vector<wa_model> wa_models_from_entries(int kind, const std::vector<wa_entry>& texts);
void wa_parse_models(const std::vector<wa_entry>& texts, std::vector<wa_model>* models, int filter);

// The value of the next field with the label from `pos` on; the position
// after its DEL, or npos when the label does not occur.
size_t wa_next_field_value(const char* label, std::string_view text, size_t pos,
                           std::string* value);

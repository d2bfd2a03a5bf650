/*
 * Turns the text of model entries into records by reading labelled fields from left to right, with
 * wa_next_field_value passing the position on from one field to the next. The entries come by two
 * ways: wa_get_model takes them from the filtered list and sorts the result, while
 * wa_list_read_sel reads the list itself, keeps the entries that meet the criteria and leaves them
 * in list order. Both end in wa_parse_models, which makes one record for each text.
 */
#include "workarea/list/wa_models.h"

#include "platform/sys/file_io.h"
#include "store/base/errors.h"
#include "store/base/paths.h"
#include "workarea/list/wa_fields.h"
#include "workarea/list/wa_filter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The fields must stand in the order of the searches, because each one starts where the last
// ended. At the first label not found the record is returned as it is, with the later fields empty
// and no traces.
wa_model parse_model(std::string_view text, const char* model_label) {
    wa_model m;
    std::string value;
    size_t pos = 0;
    if ((pos = wa_next_field_value(model_label, text, pos, &value)) == std::string_view::npos)
        return m;
    wa_copy_cut(m.name, value);
    if ((pos = wa_next_field_value("LOGFILE:", text, pos, &value)) == std::string_view::npos)
        return m;
    wa_copy_cut(m.log_file, value);
    if ((pos = wa_next_field_value("LOGNAME:", text, pos, &value)) == std::string_view::npos)
        return m;
    wa_copy_cut(m.log_name, value);
    if ((pos = wa_next_field_value("CORFILE:", text, pos, &value)) == std::string_view::npos)
        return m;
    wa_copy_cut(m.cor_file, value);
    // The closing bracket or the end of the text ends the traces. A trace is added once both its
    // labels are found, so a TRACEFILE without a later TRACENAME is dropped.
    while (pos < text.size() && text[pos] != ']') {
        wa_trace t;
        if ((pos = wa_next_field_value("TRACEFILE:", text, pos, &value)) == std::string_view::npos)
            break;
        wa_copy_cut(t.file, value);
        if ((pos = wa_next_field_value("TRACENAME:", text, pos, &value)) == std::string_view::npos)
            break;
        wa_copy_cut(t.name, value);
        m.traces.push_back(t);
    }
    return m;
}

} // namespace

size_t wa_next_field_value(const char* label, std::string_view text, size_t pos,
                           std::string* value) {
    // A position past the end, npos included, gives npos again, and the value is then left
    // unchanged.
    size_t at = pos <= text.size() ? text.find(label, pos) : std::string_view::npos;
    if (at == std::string_view::npos) return at;
    size_t start = at + std::strlen(label);
    size_t end = text.find(wa_field_end, start);
    if (end == std::string_view::npos) end = text.size();
    value->assign(text.substr(start, end - start));
    // For "[MPLTMODEL:ab", a DEL and more text, the label is found at 2, the value runs from 11 to
    // 13 and the result is 14, just after the DEL. Without a DEL the value takes the rest of the
    // text and the result is its size.
    return end < text.size() ? end + 1 : end;
}

void wa_parse_models(const std::vector<wa_entry>& texts, std::vector<wa_model>* models,
                     int filter) {
    models->clear();
    // Any filter other than WASEL_AVO_MODELS is read as plot models. A text without the label
    // still gives a record, with empty fields, so records and texts match by position.
    const char* label = filter == WASEL_AVO_MODELS ? "AVOMODEL:" : "PLTMODEL:";
    for (const wa_entry& t : texts)
        models->push_back(parse_model(t, label));
}

std::vector<wa_model> wa_models_from_entries(int kind, const std::vector<wa_entry>& texts) {
    std::vector<wa_model> models;
    if (kind == WA_PLTMODEL) wa_parse_models(texts, &models, WASEL_PLOT_MODELS);
    if (kind == WA_AVOMODEL) wa_parse_models(texts, &models, WASEL_AVO_MODELS);
    return models;
}

int wa_get_model(const char* folder, std::vector<wa_model>* models, int filter) {
    models->clear();
    wa_list_result result;
    if (get_work_area_list(folder, filter, "", &result) != 0) {
        // With no list in the folder the stack is empty, so the call returns -1 without showing
        // anything.
        if (err_code()) err_show_clear("wa_get_model()", ERR_PASS, nullptr, nullptr);
        return -1;
    }
    wa_parse_models(result.entries, models, filter);
    // Upper case sorts before lower case. std::sort does not keep the order of equal elements, so
    // models with the same log name may come in any order.
    std::sort(models->begin(), models->end(), [](const wa_model& a, const wa_model& b) {
        return std::strcmp(a.log_name, b.log_name) < 0;
    });
    for (wa_model& m : *models)
        std::sort(m.traces.begin(), m.traces.end(), [](const wa_trace& a, const wa_trace& b) {
            return std::strcmp(a.name, b.name) < 0;
        });
    return static_cast<int>(models->size());
}

void wa_free_models(std::vector<wa_model>* models) {
    if (!models) return;
    for (wa_model& m : *models)
        std::vector<wa_trace>().swap(m.traces);
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<wa_model>().swap(*models);
}

std::vector<wa_model> wa_list_read_sel(int kind, const char* folder,
                                       const std::vector<ddinfo_entry>& criteria, int* found) {
    *found = 0;
    const char* label = wa_kind_label(kind);
    // No criteria means no models, not all of them.
    if (criteria.empty() || !label || !folder) return {};
    char given[1024];
    char checked[1024];
    std::snprintf(given, sizeof given, "%s", folder);
    if (validate_path2(given, checked, sizeof checked) != 0) return {};
    wa_list_image image;
    if (!wa_read_list(checked, &image)) return {};
    std::vector<wa_entry> kept;
    for (const wa_entry& e : image.entries) {
        if (!wa_entry_is(e, label)) continue;
        std::vector<ddinfo_entry> values = wa_gather_values(e, criteria);
        bool all = true;
        // The values stand in the order of the criteria, so they are compared by index. Case and
        // trailing blanks count, and an empty criterion is met by an entry that lacks the field.
        for (size_t i = 0; i < criteria.size() && all; ++i)
            all = std::strncmp(values[i].value, criteria[i].value, sizeof values[i].value) == 0;
        if (all) kept.push_back(e);
    }
    *found = static_cast<int>(kept.size());
    return wa_models_from_entries(kind, kept);
}

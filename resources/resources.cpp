// Installs the tables of this folder under the plug-in's instance.
#include "resources/resources.h"

#include "platform/ui/menu_resources.h"
#include "platform/ui/resources.h"

namespace fwres {
// Gathers the tables of the dialog files and registers each one under the plug-in's instance. The
// getters are declared by hand, not through a header, so a renamed getter fails at link time,
// while a changed return type may go unnoticed. A new table needs both a declaration here and a
// call in the install function.
const plat::resource_table& library_dialogs();
const plat::resource_table& library_images();
const plat::resource_table& workarea_dialogs();
const plat::resource_table& import_dialogs();
const plat::resource_table& label_dialogs();
const plat::resource_table& xref_dialogs();
const plat::resource_table& palette_dialogs();
const plat::resource_table& fill_dialogs();
const plat::resource_table& seismic_dialogs();
const plat::resource_table& legacy_dialogs();
std::span<const plat::menu_template> import_menus();
} // namespace fwres

plat::hinstance fenwold_resources_install() {
    plat::hinstance self = plat::plugin_instance();
    plat::register_resources(self, &fwres::library_dialogs());
    plat::register_resources(self, &fwres::library_images());
    plat::register_resources(self, &fwres::workarea_dialogs());
    plat::register_resources(self, &fwres::import_dialogs());
    plat::register_resources(self, &fwres::label_dialogs());
    plat::register_resources(self, &fwres::xref_dialogs());
    plat::register_resources(self, &fwres::palette_dialogs());
    plat::register_resources(self, &fwres::fill_dialogs());
    plat::register_resources(self, &fwres::seismic_dialogs());
    plat::register_resources(self, &fwres::legacy_dialogs());
    // Menus come as a span passed by value through a call of their own, not as the address of a
    // resource table.
    plat::register_menus(self, fwres::import_menus());
    return self;
}

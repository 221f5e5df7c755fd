#pragma once
// New ids for an imported document, so that it lands beside the project it
// came from instead of over it.

#include <vector>

#include "core/interchange/native/export_document.h"
#include "core/model/item.h"

namespace quorvane::interchange::native {

// The project, every folder, request and example, and every environment get
// a fresh version 7 id, in document order (a folder before its contents);
// the environments then point at the project's new id. Variable ids stay.
void renew_project_ids(ProjectExport& document);

// Folders and requests of the list and below, with the requests' examples.
void renew_item_ids(std::vector<model::Item>& items);

}  // namespace quorvane::interchange::native

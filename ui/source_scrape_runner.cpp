/*
 * Finds the page's list view by name and starts the page's source; when rows arrive, on whatever
 * thread, appending them and reporting their count is posted to the window's thread.
 */
#include "ui/source_scrape_runner.h"

#include "controls/list_view.h"
#include "scrape/scrape_to_list.h"

namespace lumora {

void SourceScrapeRunner::Start(const ScrapeRequest& request) {
    ListView* list = request.form.Find<ListView>(std::string(request.list));
    // Unknown list name: nothing runs and finished is never called.
    if (!list) return;
    m_runners.Start(request.page, request.form, request.settings,
                    [post = request.postToWindow, finished = request.finished, list](SourceRows rows) {
                        post([list, finished, rows = std::move(rows)] {
                            AppendRows(*list, rows);
                            if (finished) finished(static_cast<int>(rows.size()));
                        });
                    });
}

}  // namespace lumora

/*
 * Passes markup through GLib's parser and writes it out again from the callbacks, putting the text
 * of the held runs inside size spans. The callbacks share one Rewrite, handed to them as user
 * data, which carries the output and the position from call to call. Tags do not move the
 * position: offsets count bytes of text with its entities decoded. Runs and text are walked
 * forward together, so the runs must be in order.
 */
#include "text/sized_spans.h"

#include <glib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qor {
namespace {

// Where the rewriting is in the runs and in the text without markup, and what it has written.
struct Rewrite {
    const std::vector<HeldRun>* runs = nullptr;
    // Never moves back; a run that a tag splits stays current for the text after the tag.
    std::size_t next_run = 0;
    std::size_t offset = 0;  // of the next text in the text without markup
    int depth = 0;
    std::string out{};
};

// The parser hands over text and attribute values with entities decoded, so they are escaped again
// on the way out.
void append_escaped(std::string& out, const char* text, gssize length)
{
    char* escaped = g_markup_escape_text(text, length);
    out += escaped;
    g_free(escaped);
}

void rewrite_start(GMarkupParseContext*, const gchar* name, const gchar** names, const gchar** values, gpointer data,
                   GError**)
{
    auto& rewrite = *static_cast<Rewrite*>(data);
    if (rewrite.depth++ == 0)
        return;  // the root element added for parsing
    rewrite.out += '<';
    rewrite.out += name;
    for (std::size_t i = 0; names[i] != nullptr; ++i) {
        rewrite.out += ' ';
        rewrite.out += names[i];
        rewrite.out += "=\"";
        append_escaped(rewrite.out, values[i], -1);
        rewrite.out += '"';
    }
    rewrite.out += '>';
}

void rewrite_end(GMarkupParseContext*, const gchar* name, gpointer data, GError**)
{
    auto& rewrite = *static_cast<Rewrite*>(data);
    if (--rewrite.depth == 0)
        return;
    rewrite.out += "</";
    rewrite.out += name;
    rewrite.out += '>';
}

void rewrite_text(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**)
{
    auto& rewrite = *static_cast<Rewrite*>(data);
    const std::vector<HeldRun>& runs = *rewrite.runs;
    const std::size_t end = rewrite.offset + length;
    std::size_t position = rewrite.offset;
    while (position < end) {
        // Passing runs that end here, empty ones too, leaves every piece at least a byte long, so
        // the loop advances.
        while (rewrite.next_run < runs.size() && runs[rewrite.next_run].end <= position)
            ++rewrite.next_run;
        const HeldRun* run = rewrite.next_run < runs.size() ? &runs[rewrite.next_run] : nullptr;
        const bool held = run != nullptr && run->start <= position;
        // With text of 6 bytes at offset 0 and a run from 2 to 4, the pieces are 0 to 2 plain, 2
        // to 4 in a span, and 4 to 6 plain.
        const std::size_t piece_end = held ? std::min(end, run->end) : run != nullptr ? std::min(end, run->start) : end;
        const char* piece = text + (position - rewrite.offset);
        const auto piece_length = static_cast<gssize>(piece_end - position);
        if (held) {
            rewrite.out += "<span size=\"" + std::to_string(run->size) + "\">";
            append_escaped(rewrite.out, piece, piece_length);
            rewrite.out += "</span>";
        } else {
            append_escaped(rewrite.out, piece, piece_length);
        }
        position = piece_end;
    }
    rewrite.offset = end;
}

}  // namespace

bool rewrite_markup(const Glib::ustring& markup, const std::vector<HeldRun>& runs, std::string& out)
{
    static const GMarkupParser parser{rewrite_start, rewrite_end, rewrite_text, nullptr, nullptr};
    Rewrite rewrite{.runs = &runs};
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, GMarkupParseFlags(0), &rewrite, nullptr);
    // GMarkup wants a single root element, which bare text lacks.
    const std::string wrapped = "<markup>" + markup.raw() + "</markup>";
    const bool parsed =
        g_markup_parse_context_parse(context, wrapped.data(), static_cast<gssize>(wrapped.size()), nullptr) &&
        g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    // After a failed parse this holds what was written before the error.
    out = std::move(rewrite.out);
    return parsed;
}

}  // namespace qor

#pragma once

// The audition page's HTML with its style and script inline, embedded from AuditionPage.html at build
// time; the page builder puts the renders' data where the text says {{DATA}}.
namespace render
{
extern const char* const auditionPageTemplate;
}

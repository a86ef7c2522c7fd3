// The text that a mail program shows for an HTML body, for a reader that looks for a request in
// it: a customer's web mail may send nothing else. Only the markup is read: no script runs,
// nothing is fetched (no image, style sheet or link), and the work is one pass over the bytes.
#pragma once

#include <string>

// `html` (UTF-8) as lines of text (UTF-8, joined by line feeds):
//  - block elements (p, div, li, tr, h1 to h6, table, ...) begin and end a line, and <br> breaks
//    one (so <br><br> and <div><br></div> give an empty line);
//  - outside <pre>, every run of white space is one space, and none begins or ends a line;
//    inside <pre>, the text stays as it is, its line breaks breaking lines;
//  - each level of <blockquote> quotes its lines with ">", as mail programs quote a reply
//    ("> " before a line of text, ">" alone before an empty one);
//  - character references decoded (&amp;, &lt;, &#12304;, &#x3010;, and the named ones mail
//    programs write); U+00A0 (&nbsp;) is a space, kept where it stands; a reference that is not
//    one stays as its text; one of no character (0, a surrogate, past U+10FFFF) is U+FFFD;
//  - what no mail program shows is left out: the content of script, style, title and template,
//    comments, declarations and processing instructions, and the tags themselves.
// Markup that does not close (a tag, a comment) ends the text where it begins.
std::string HtmlToText(const std::string& html);

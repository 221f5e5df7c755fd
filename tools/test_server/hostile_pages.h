#pragma once
// Answers that are small on the wire and heavy to show, for the tests and
// benchmarks of the response viewer's previews:
//   /spinning-blur     an HTML page of sixty blurred layers turning every 10 ms
//   /turbulent-svg     an SVG image of twenty moving rectangles under noise and blur
//   /deep-divs?kib=K   K KiB (1024 by default) of <div>, each inside the last;
//                      with &flat=1 as many bytes in one comment instead
//   /use-bomb?levels=N  an SVG image of one rectangle and N levels (6 by
//                      default) of groups each using the one before ten
//                      times: 10^N rectangles from 1.6 KB; with &html=1 the
//                      same SVG inline in an HTML page
//   /remote-images?preconnect=U  an HTML page naming images (and a style
//                      sheet and a font) by address in every way a page can,
//                      each as /png?from=<way>, and one data: image; with U,
//                      connections to U opened ahead
//   /six-images        an HTML page of six data: PNGs of 16384 × about 16384
//                      black pixels, each drawn 96 px wide, side by side: a
//                      few kilobytes that decode to 1 GiB each once painted;
//                      with &svg=1 the same six in an SVG image

#include "tools/test_server/test_server.h"

namespace quorvane::test_server {

void install_hostile_pages(TestServer& server);

}  // namespace quorvane::test_server

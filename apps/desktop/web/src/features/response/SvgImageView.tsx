// The image view of an SVG image. An SVG image can animate and filter
// without end, so it is drawn apart from the page like the HTML preview,
// on a document of its own that shows it as the image view would; the
// caption and the failure read what that document reports of it.

import { useState } from 'react';
import { DrawnPage } from '../../toolkit';
import type { DrawingStop } from '../../toolkit';

export const SVG_TYPE = 'image/svg+xml';

function imageDocument(base64Body: string): string {
  return (
    '<!doctype html><style>html, body { margin: 0; } img { display: block; max-width: 100%; }</style>' +
    `<img alt="" src="data:${SVG_TYPE};base64,${base64Body}">`
  );
}

export function SvgImageView({ base64Body, stop }: { base64Body: string; stop?: DrawingStop }) {
  const html = imageDocument(base64Body);
  // What the last drawing of this body told of the image: its natural
  // size, or null when it could not be shown.
  const [facts, setFacts] = useState<{ html: string; size: [number, number] | null } | null>(null);
  const known = facts?.html === html ? facts : null;
  if (known && known.size === null) return <p className="hint response-empty">This image could not be shown. Use Plain to see the raw body.</p>;
  return (
    <figure className="response-image response-image-drawn">
      <DrawnPage
        html={html}
        remoteImages={false}
        label="Response image"
        className="response-preview"
        stop={stop}
        onDrawn={(drawing) => setFacts({ html, size: drawing.image })}
      />
      {known?.size && (
        <figcaption>
          {known.size[0]} × {known.size[1]} px
        </figcaption>
      )}
    </figure>
  );
}

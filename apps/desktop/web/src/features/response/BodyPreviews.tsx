// The rendered views of a response body: the HTML preview, the PDF view and
// the image view.

import { useEffect, useMemo, useState } from 'react';
import { currentPlatform, DrawnPage, ImagesHeld } from '../../toolkit';
import type { DrawingStop } from '../../toolkit';
import { decodeBase64, previewDocument } from './derive';
import { imageSize, tooLargeToPreview } from './imageSize';

// No scripts, no forms, no access to the page: only the markup is shown,
// drawn apart from the page. Images by address wait until the user asks,
// once for each document shown.
export function HtmlPreview({ text, sentUrl, stop }: { text: string; sentUrl: string; stop?: DrawingStop }) {
  const document = useMemo(() => previewDocument(text, sentUrl), [text, sentUrl]);
  const [held, setHeld] = useState<string | null>(null);
  const [allowed, setAllowed] = useState<string | null>(null);
  const remoteImages = allowed === document;
  return (
    <>
      {held === document && !remoteImages && <ImagesHeld onShow={() => setAllowed(document)} />}
      <DrawnPage
        html={document}
        remoteImages={remoteImages}
        label="Rendered response body"
        className="response-preview"
        stop={stop}
        onDrawn={(drawing) => {
          if (drawing.imagesHeld) setHeld(document);
        }}
      />
    </>
  );
}

export function PdfView({ base64Body }: { base64Body: string }) {
  const inline = currentPlatform() !== 'linux';
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!inline) return;
    const made = URL.createObjectURL(new Blob([decodeBase64(base64Body) as BlobPart], { type: 'application/pdf' }));
    setUrl(made);
    return () => URL.revokeObjectURL(made);
  }, [base64Body, inline]);
  if (!inline) return <p className="hint response-empty">This system cannot show PDFs inline. Use Plain to see the raw body.</p>;
  return url === null ? null : <iframe className="response-preview" title="PDF preview" src={url} />;
}

export function ImageView({ imageType, base64Body }: { imageType: string; base64Body: string }) {
  // The picture is not handed to the engine when its header asks for more
  // than the view affords.
  const stated = useMemo(() => imageSize(decodeBase64(base64Body)), [base64Body]);
  if (tooLargeToPreview(stated)) {
    return (
      <p className="hint response-empty">
        This image is too large to preview ({stated.width} × {stated.height} pixels).
      </p>
    );
  }
  return <DecodedImage imageType={imageType} base64Body={base64Body} />;
}

function DecodedImage({ imageType, base64Body }: { imageType: string; base64Body: string }) {
  const [size, setSize] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  const source = `data:${imageType};base64,${base64Body}`;
  // A new body clears the caption and the failure.
  const [shown, setShown] = useState(source);
  if (shown !== source) {
    setShown(source);
    setSize(null);
    setFailed(false);
  }
  if (failed) return <p className="hint response-empty">This image could not be shown. Use Plain to see the raw body.</p>;
  return (
    <figure className="response-image">
      <img
        alt="Response image"
        src={source}
        onLoad={(e) => setSize(`${e.currentTarget.naturalWidth} × ${e.currentTarget.naturalHeight} px`)}
        onError={() => setFailed(true)}
      />
      {size !== null && <figcaption>{size}</figcaption>}
    </figure>
  );
}

// The line shown where images by address were held back: they are fetched
// only when the user asks, as mail readers do, so that a shown answer or
// description tells no server who read it and when, and fetches nothing
// past the core's limits.

export function ImagesHeld({ onShow }: { onShow: () => void }) {
  return (
    <div className="images-held">
      <p className="hint">Images from other servers are not shown.</p>
      <button type="button" onClick={onShow}>
        Show images
      </button>
    </div>
  );
}

import { useEffect, useRef, useState } from 'preact/hooks';
import {
  cropRatios,
  cropToPixels,
  dragCrop,
  editedName,
  editedType,
  fullCrop,
  isFullCrop,
  maxPreviewSide,
  quarterTurns,
  refitCrop,
  type Crop,
  type Point,
} from './photoEdits';
import { renderPhoto, saveEdit, workingSize, type PhotoState } from './photoRender';
import { ViewerDialog } from './ViewerDialog';

export interface EditedPhoto {
  blob: Blob;
  name: string;
  type: string;
}

const untouched: PhotoState = { turns: 0, flip: false, brightness: 100, contrast: 100 };

type Decoded =
  { state: 'loading' } | { state: 'ready'; image: HTMLImageElement } | { state: 'failed' };

/** Decodes the bytes as an image element; the object URL lives only while decoding. */
function useDecoded(bytes: Uint8Array, type: string): Decoded {
  const [decoded, setDecoded] = useState<Decoded>({ state: 'loading' });
  useEffect(() => {
    let live = true;
    const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
    const image = new Image();
    image.src = url;
    image
      .decode()
      .then(() => live && setDecoded({ state: 'ready', image }))
      .catch(() => live && setDecoded({ state: 'failed' }))
      .finally(() => URL.revokeObjectURL(url));
    return () => {
      live = false;
    };
  }, [bytes, type]);
  return decoded;
}

const fraction = (event: PointerEvent, stage: HTMLElement): Point => {
  const box = stage.getBoundingClientRect();
  const at = (value: number, start: number, size: number) =>
    size > 0 ? Math.min(1, Math.max(0, (value - start) / size)) : 0;
  return { x: at(event.clientX, box.left, box.width), y: at(event.clientY, box.top, box.height) };
};

/** Turn, flip, crop and brighten a picture, then save it as a copy or in its place. */
export function PhotoEditor({
  bytes,
  name,
  type,
  canReplace,
  onSave,
  onClose,
}: {
  bytes: Uint8Array;
  name: string;
  type: string;
  canReplace: boolean;
  onSave: (photo: EditedPhoto, replace: boolean) => void | Promise<void>;
  onClose: () => void;
}) {
  const decoded = useDecoded(bytes, type);
  const [state, setState] = useState<PhotoState>(untouched);
  const [crop, setCrop] = useState<Crop>(fullCrop);
  const [shape, setShape] = useState(0);
  const [saving, setSaving] = useState(false);
  const [problem, setProblem] = useState('');
  const canvas = useRef<HTMLCanvasElement>(null);
  const stage = useRef<HTMLDivElement>(null);
  const dragFrom = useRef<Point | null>(null);

  const image = decoded.state === 'ready' ? decoded.image : null;
  const size = image ? workingSize(image, state.turns) : { width: 1, height: 1 };
  const ratio = cropRatios[shape]!.ratio;
  const changed =
    state.turns !== 0 ||
    state.flip ||
    state.brightness !== 100 ||
    state.contrast !== 100 ||
    !isFullCrop(crop);

  useEffect(() => {
    if (!image || !canvas.current) return;
    const scale = Math.min(1, maxPreviewSide / Math.max(size.width, size.height));
    renderPhoto(image, state, scale, canvas.current);
  }, [image, state, size.width, size.height]);

  const turn = (by: number) => {
    setState((was) => ({ ...was, turns: quarterTurns(was.turns + by) }));
    setCrop(fullCrop);
  };
  const save = async (replace: boolean) => {
    if (!image) return;
    setSaving(true);
    setProblem('');
    try {
      const blob = await saveEdit(image, state, crop, type);
      await onSave({ blob, name: editedName(name, type), type: editedType(type) }, replace);
    } catch (error) {
      setProblem(error instanceof Error ? error.message : String(error));
    } finally {
      setSaving(false);
    }
  };
  const pixels = cropToPixels(crop, size.width, size.height);
  const percent = (value: number) => `${value * 100}%`;

  return (
    <ViewerDialog label="Photo editor" onClose={() => !saving && onClose()}>
      {decoded.state === 'failed' ? (
        <p class="problem" role="alert">
          This picture could not be opened for editing.
        </p>
      ) : !image ? (
        <p class="viewer-wait" role="status">
          Opening…
        </p>
      ) : (
        <>
          <div
            class="photo-stage"
            ref={stage}
            onPointerDown={(event: PointerEvent) => {
              if (!stage.current) return;
              stage.current.setPointerCapture?.(event.pointerId);
              dragFrom.current = fraction(event, stage.current);
            }}
            onPointerMove={(event: PointerEvent) => {
              if (!dragFrom.current || !stage.current) return;
              setCrop(
                dragCrop(
                  dragFrom.current,
                  fraction(event, stage.current),
                  ratio,
                  size.width,
                  size.height,
                ),
              );
            }}
            onPointerUp={() => (dragFrom.current = null)}
            onPointerCancel={() => (dragFrom.current = null)}
          >
            <canvas ref={canvas} class="photo-canvas" />
            {!isFullCrop(crop) && (
              <>
                <span
                  class="photo-shade"
                  style={{ left: 0, top: 0, width: '100%', height: percent(crop.y) }}
                />
                <span
                  class="photo-shade"
                  style={{ left: 0, top: percent(crop.y + crop.h), width: '100%', bottom: 0 }}
                />
                <span
                  class="photo-shade"
                  style={{
                    left: 0,
                    top: percent(crop.y),
                    width: percent(crop.x),
                    height: percent(crop.h),
                  }}
                />
                <span
                  class="photo-shade"
                  style={{
                    left: percent(crop.x + crop.w),
                    right: 0,
                    top: percent(crop.y),
                    height: percent(crop.h),
                  }}
                />
                <span
                  class="photo-crop"
                  role="img"
                  aria-label="Crop area"
                  style={{
                    left: percent(crop.x),
                    top: percent(crop.y),
                    width: percent(crop.w),
                    height: percent(crop.h),
                  }}
                />
              </>
            )}
          </div>
          <p class="photo-hint">
            {isFullCrop(crop) ? 'Drag on the photo to crop it.' : `Crop ${pixels.w} × ${pixels.h}`}
          </p>
          <div class="photo-tools">
            <button type="button" class="button button-secondary" onClick={() => turn(-1)}>
              Rotate left
            </button>
            <button type="button" class="button button-secondary" onClick={() => turn(1)}>
              Rotate right
            </button>
            <button
              type="button"
              class="button button-secondary"
              aria-pressed={state.flip}
              onClick={() => setState((was) => ({ ...was, flip: !was.flip }))}
            >
              Flip
            </button>
            {cropRatios.map((entry, index) => (
              <button
                key={entry.label}
                type="button"
                class="button button-secondary"
                aria-pressed={index === shape}
                onClick={() => {
                  setShape(index);
                  setCrop((was) => refitCrop(was, entry.ratio, size.width, size.height));
                }}
              >
                {entry.label}
              </button>
            ))}
            <button
              type="button"
              class="button button-secondary"
              disabled={isFullCrop(crop)}
              onClick={() => setCrop(fullCrop)}
            >
              Clear crop
            </button>
          </div>
          <div class="photo-sliders">
            {(['brightness', 'contrast'] as const).map((key) => (
              <label key={key}>
                {key === 'brightness' ? 'Brightness ' : 'Contrast '}
                <input
                  type="range"
                  min={50}
                  max={150}
                  value={state[key]}
                  onInput={(event) =>
                    setState((was) => ({
                      ...was,
                      [key]: Number((event.target as HTMLInputElement).value),
                    }))
                  }
                />
              </label>
            ))}
          </div>
        </>
      )}
      {problem && (
        <p class="problem" role="alert">
          {problem}
        </p>
      )}
      <div class="viewer-bar">
        <button
          type="button"
          class="button button-secondary"
          disabled={!changed || saving}
          onClick={() => {
            setState(untouched);
            setCrop(fullCrop);
            setShape(0);
          }}
        >
          Reset
        </button>
        <button
          type="button"
          class="button button-primary"
          disabled={!changed || saving || !image}
          onClick={() => save(false)}
        >
          Save a copy
        </button>
        {canReplace && (
          <button
            type="button"
            class="button button-secondary"
            disabled={!changed || saving || !image}
            onClick={() => save(true)}
          >
            Replace original
          </button>
        )}
        <button type="button" class="button button-secondary" disabled={saving} onClick={onClose}>
          Cancel
        </button>
      </div>
    </ViewerDialog>
  );
}

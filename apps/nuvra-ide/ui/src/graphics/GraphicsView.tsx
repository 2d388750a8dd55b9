import { useState } from "react";
import { Copy, Download, Grid3x3, ImageDown, RotateCcw, Shapes, Trash2, ZoomIn, ZoomOut } from "lucide-react";
import type { Texts } from "../i18n/texts";
import { FIXED } from "../i18n/texts";
import type { Canvas } from "../settings/settings";
import { Choice } from "../shell/Choice";
import { drawingSource, zoomIn, zoomOut, zoomPercent } from "./zoom";

interface Props {
  t: Texts;
  drawing: string | null; // what is saved or copied
  picture: string | null; // what is shown: the drawing, or one still growing
  onClear(): void;
  onExport(svg: string): void;
  onExportPng(svg: string): void;
  onCopy(svg: string): void;
  canvas: Canvas;
  onCanvas(canvas: Canvas): void;
}

// Mounted afresh each time the view is shown, so zoom and grid start over.
export function GraphicsView({ t, drawing, picture, onClear, onExport, onExportPng, onCopy, canvas, onCanvas }: Props) {
  const [zoom, setZoom] = useState(1);
  const [grid, setGrid] = useState(true);
  return (
    <div className="graphics-view">
      <div className="graphics-tools">
        <div className="group">
          <button className="icon-button small" title={FIXED.zoomOut} aria-label={FIXED.zoomOut} onClick={() => setZoom(zoomOut)}>
            <ZoomOut size={15} />
          </button>
          <span className="zoom-value">{zoomPercent(zoom)}</span>
          <button className="icon-button small" title={FIXED.zoomIn} aria-label={FIXED.zoomIn} onClick={() => setZoom(zoomIn)}>
            <ZoomIn size={15} />
          </button>
          <button className="icon-button small" title={t.reset} aria-label={t.reset} onClick={() => setZoom(1)}>
            <RotateCcw size={14} />
          </button>
        </div>
        <div className="group canvas-choice">
          <Choice
            label={t.canvas}
            value={canvas}
            options={[
              { value: "theme", text: t.theme },
              { value: "white", text: t.canvasWhite },
              { value: "black", text: t.canvasBlack },
            ]}
            onChange={onCanvas}
          />
        </div>
        <div className="group">
          <button
            className={`icon-button small${grid ? " selected" : ""}`}
            title={t.grid}
            aria-label={t.grid}
            aria-pressed={grid}
            onClick={() => setGrid((g) => !g)}
          >
            <Grid3x3 size={15} />
          </button>
          <button className="icon-button small" title={t.clear} aria-label={t.clear} onClick={onClear}>
            <Trash2 size={14} />
          </button>
          <button className="tool small-tool" disabled={!drawing} onClick={() => drawing && onExport(drawing)}>
            <Download size={14} />
            {t.export}
          </button>
          <button className="tool small-tool" disabled={!drawing} onClick={() => drawing && onExportPng(drawing)}>
            <ImageDown size={14} />
            {t.exportPng}
          </button>
          <button className="tool small-tool" disabled={!drawing} onClick={() => drawing && onCopy(drawing)}>
            <Copy size={14} />
            {t.copyDrawing}
          </button>
        </div>
      </div>
      <div className={`drawing-area${grid ? " grid" : ""}`}>
        {picture ? (
          <div className="drawing-box">
            <img
              src={drawingSource(picture)}
              alt={FIXED.drawingAlt}
              draggable={false}
              style={{
                width: `${zoom * 85}%`,
                height: `${zoom * 85}%`,
                minWidth: zoom * 200,
                minHeight: zoom * 150,
              }}
            />
          </div>
        ) : (
          <div className="empty-state">
            <Shapes size={30} className="muted" />
            <strong>{t.graphicsHint}</strong>
            <span className="muted">{t.graphicsHelp}</span>
          </div>
        )}
      </div>
    </div>
  );
}

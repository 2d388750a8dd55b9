// Zoom of the drawing, from 25 % to 400 % in steps of 25.
export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 4;
export const ZOOM_STEP = 0.25;

export const zoomOut = (zoom: number): number => Math.max(MIN_ZOOM, zoom - ZOOM_STEP);
export const zoomIn = (zoom: number): number => Math.min(MAX_ZOOM, zoom + ZOOM_STEP);
export const zoomPercent = (zoom: number): string => `${Math.round(zoom * 100)}%`;

// The drawing is shown as an image from a data address, never as markup in the page.
export const drawingSource = (svg: string): string => `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;

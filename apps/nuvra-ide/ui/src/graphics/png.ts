// A drawing as a picture: the same SVG the view shows (never the page's markup), drawn at twice
// its size on the canvas colour.
import { drawingSource } from "./zoom";

export const PNG_SCALE = 2;

// The drawing's size from its view box; a drawing without one counts as 400 × 300.
export function drawingSize(svg: string): { width: number; height: number } {
  const box = /viewBox="\s*[-\d.]+\s+[-\d.]+\s+([\d.]+)\s+([\d.]+)\s*"/.exec(svg);
  const width = box ? Number(box[1]) : 400;
  const height = box ? Number(box[2]) : 300;
  return { width: Math.max(1, width), height: Math.max(1, height) };
}

export async function drawingPng(svg: string, background: string): Promise<Blob> {
  const image = new Image();
  image.src = drawingSource(svg);
  await image.decode();
  const { width, height } = drawingSize(svg);
  const canvas = document.createElement("canvas");
  canvas.width = Math.ceil(width * PNG_SCALE);
  canvas.height = Math.ceil(height * PNG_SCALE);
  const context = canvas.getContext("2d");
  if (!context) throw new Error("canvas unavailable");
  context.fillStyle = background;
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(image, 0, 0, canvas.width, canvas.height);
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("PNG could not be made"))), "image/png"),
  );
}

// The bytes in standard Base64, for the host.
export async function base64Of(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

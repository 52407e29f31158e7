// Addresses the page opens in the user's own browser.

export const documentationUrl = 'https://nubo.example.com/docs';

export const credits = [
  { text: 'Audio processing is powered by FFmpeg.', url: 'https://ffmpeg.org' },
  { text: 'The desktop window is drawn by WebKitGTK.', url: 'https://webkitgtk.org' },
  { text: 'Icons and the disc logo come from Lucide.', url: 'https://lucide.dev' },
] as const;

import { getAudioServerPort } from '../api/client';

// Port and token of the back end's loopback audio server; 0 and empty until it answers.
export const audioServer = { port: 0, token: '' };

// The one request for them, issued when the page's script is first evaluated.
export let audioServerRequest: Promise<void> | null = null;

export function requestAudioServerAddress(): Promise<void> {
  audioServerRequest ??= getAudioServerPort().then(
    ([port, token]) => {
      audioServer.port = port;
      audioServer.token = token;
    },
    (error: unknown) => console.error('Failed to get audio server port:', error),
  );
  return audioServerRequest;
}

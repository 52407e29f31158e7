import { getAudioServerPort } from '../api/client';

// Port and token of the back end's loopback audio server; 0 and empty until it answers.
export const audioServer = { port: 0, token: '' };

let audioServerRequest: Promise<void> | null = null;

// The one request for them, issued when the page's script is first evaluated; loads wait for it.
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

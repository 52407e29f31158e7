// Texts for failed commands: the host rejects with the back end's own text.

export const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

// A failure whose message is already written for the user; `reason` is what the host said.
export class ExplainedFailure extends Error {
  constructor(
    message: string,
    readonly reason: unknown,
  ) {
    super(message);
  }
}

// What goes to the console: the host's own text.
export const failureReason = (failure: unknown) => (failure instanceof ExplainedFailure ? failure.reason : failure);

// "Failed to <action>: <cause>", or the general text when the failure carries none.
export function failedText(action: string, failure: unknown): string {
  if (failure instanceof ExplainedFailure) return failure.message;
  const cause = failure === undefined || failure === null ? '' : errorText(failure).trim();
  return cause === '' ? `Failed to ${action}. Please try again.` : `Failed to ${action}: ${cause}`;
}

// "Failed to save: <cause>".
export const saveFailedText = (failure: unknown) => failedText('save', failure);

// A create that succeeded followed by a step that failed: says both, and what the buttons do now.
export function partlyCreated(created: string, unfinished: string, failure: unknown, next: string): ExplainedFailure {
  const cause = errorText(failure).trim().replace(/\.$/, '');
  return new ExplainedFailure(`${created} was created, but ${unfinished}${cause ? `: ${cause}` : ''}. ${next}`, failure);
}

interface SetupWizardProps {
  // Called with the library folder once its database is open.
  onComplete: (libraryPath: string) => void;
  // Why the start-up check failed, when it did.
  startupError?: string;
}

// First-run setup; its steps (library folder, FFmpeg, finish) join here.
export function SetupWizard(_props: SetupWizardProps) {
  return (
    <div data-testid="setup-wizard" className="flex h-screen w-screen items-center justify-center p-6">
      <div className="flex w-full max-w-2xl flex-col items-center gap-2 text-center">
        <h1>Welcome to Nubo</h1>
        <p className="text-muted-foreground">Professional audio project management</p>
      </div>
    </div>
  );
}

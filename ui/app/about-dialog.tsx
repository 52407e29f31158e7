import { openWithDefaultProgram } from '../api/host-operations';
import { Button } from '../kit/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../kit/dialog';
import { credits } from './links';
import { BrandMark } from './sidebar';

export interface AboutDialogProps {
  isOpen: boolean;
  onOpenChange: (open: boolean) => void;
  metadata?: { appVersion?: string };
}

function openWebsite(url: string) {
  console.log(`Opening website: ${url}`);
  openWithDefaultProgram(url).catch((error: unknown) => console.error(`Failed to open website: ${url}`, error));
}

function InfoRow({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4">
      <span className="text-muted-foreground">{label}</span>
      {children}
    </div>
  );
}

export function AboutDialog({ isOpen, onOpenChange, metadata }: AboutDialogProps) {
  const version = metadata?.appVersion;
  return (
    <Dialog open={isOpen} onOpenChange={onOpenChange}>
      <DialogContent
        className="max-w-lg"
        // Unlike the form dialogs, About closes on a click outside it.
        onPointerDownOutside={() => onOpenChange(false)}
      >
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <BrandMark />
            Nubo
          </DialogTitle>
        </DialogHeader>
        <div className="flex flex-col gap-4 overflow-y-auto px-6 py-4 text-xs">
          <DialogDescription className="text-xs text-foreground">
            Professional audio project management and audio processing software. Manage your audio projects, tasks,
            and contacts. Create releases for radio, demo CDs, streaming, and more.
          </DialogDescription>
          <div className="flex flex-col gap-2 border-t pt-4">
            {credits.map(({ text, url }) => (
              <div key={url} className="flex items-center justify-between gap-4">
                <span>{text}</span>
                <Button variant="link" size="sm" onClick={() => openWebsite(url)}>
                  Website
                </Button>
              </div>
            ))}
          </div>
          <div className="flex flex-col gap-2 border-t pt-4">
            <InfoRow label="Version">
              {version ? <span className="font-mono">{version}</span> : <span>Error parsing application version</span>}
            </InfoRow>
            <InfoRow label="Schema">
              <span className="font-mono">v2</span>
            </InfoRow>
          </div>
        </div>
        <DialogFooter className="sm:justify-center">
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Close
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

import { ComingSoon } from '../kit/coming-soon';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../kit/dialog';

export interface ReleaseWizardProps {
  open: boolean;
  projectId: string;
  onClose: (created: boolean) => void;
}

// Filled in with its own view's work; until then it only says so.
export function ReleaseWizard({ open, onClose }: ReleaseWizardProps) {
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose(false)}>
      <DialogContent className="max-w-sm">
        <DialogHeader>
          <DialogTitle>New Release</DialogTitle>
        </DialogHeader>
        <ComingSoon title="New Release" />
      </DialogContent>
    </Dialog>
  );
}
